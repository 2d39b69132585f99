// Runs build/bin/bkmtool as a user does and collects what it said.
#pragma once

#include "testsupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bkmtest {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program with these arguments in the working directory; standard
// output goes to stdoutPath when one is given.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdoutPath = "")
{
    const std::string dir = makeTempDir();
    const std::string outPath = stdoutPath.empty() ? dir + "/out" : stdoutPath;
    const std::string errPath = dir + "/err";
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutPath.empty())
        run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

inline Outcome bkmtool(const std::vector<std::string>& args, const std::string& stdoutPath = "")
{
    return runProgram(BKMTOOL_PATH, args, stdoutPath);
}

}  // namespace bkmtest
