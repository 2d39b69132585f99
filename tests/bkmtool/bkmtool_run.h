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
    // Stays -1 until runProgram has waited for the child.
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

// Standard input: none (the test's own), a file, or bytes through a pipe.
struct Input {
    enum class Kind { Inherited, File, Pipe } kind = Kind::Inherited;
    std::string value;  // the file's path, or the bytes
    static Input file(const std::string& path) { return {Kind::File, path}; }
    static Input pipe(const std::string& bytes) { return {Kind::Pipe, bytes}; }
};

// A process that writes bytes into fd and ends (killed by SIGPIPE when the
// reader stops early, as a pipe's writer is).
inline pid_t startWriter(int fd, int otherEnd, const std::string& bytes)
{
    const pid_t writer = fork();
    if (writer == 0) {
        ::close(otherEnd);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0)
                _exit(1);
            done += size_t(wrote);
        }
        _exit(0);
    }
    return writer;
}

// The program with these arguments in the working directory; standard
// output goes to stdoutPath when one is given.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdoutPath = "", const Input& input = {})
{
    const std::string dir = makeTempDir();
    const std::string outPath = stdoutPath.empty() ? dir + "/out" : stdoutPath;
    const std::string errPath = dir + "/err";
    int pipeEnds[2] = {-1, -1};
    pid_t writer = -1;
    if (input.kind == Input::Kind::Pipe) {
        if (::pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        writer = startWriter(pipeEnds[1], pipeEnds[0], input.value);
    }
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        const int in = input.kind == Input::Kind::File ? ::open(input.value.c_str(), O_RDONLY) : pipeEnds[0];
        if (input.kind != Input::Kind::Inherited && (in < 0 || dup2(in, 0) < 0))
            _exit(127);
        if (pipeEnds[1] >= 0)
            ::close(pipeEnds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (pipeEnds[0] >= 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        waitpid(writer, nullptr, 0);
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

inline Outcome bkmtool(const std::vector<std::string>& args, const std::string& stdoutPath = "",
                       const Input& input = {})
{
    return runProgram(BKMTOOL_PATH, args, stdoutPath, input);
}

}  // namespace bkmtest
