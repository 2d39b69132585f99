// File dialogs and message boxes: each one is shown by the dialog program
// (jovdialogs, beside the executable), which holds GTK; this process waits
// for its answer and so stays modal.
#include "../common/beforemodal.h"
#include "../common/dialogpaths.h"
#include "dialog_request.h"
#include "sdl_internal.h"

#include <SDL_syswm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The owner's X window, 0 when it has none (or SDL is not on X11).
uint64_t ownerWindow(plat::NativeWindow* owner)
{
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_Window* window = owner ? plat::sdl::sdlWindowOf(owner) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return uint64_t(info.info.x11.window);
#else
    (void)owner;
#endif
    return 0;
}

std::string dialogProgram()
{
    const std::string folder = plat::executableFolder();
    if (folder.empty())
        return "jovdialogs";
    return folder + (folder == "/" ? "" : "/") + "jovdialogs";
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

// Runs the dialog program on the request and waits for it; its answer (one
// field) in answer. The exit status, or -1 when it did not run or end.
int runDialogProgram(const plat::dialogs::Request& request, std::string& answer)
{
    // The request is read from a file in memory, so a program that dies
    // before reading never blocks or signals us.
    const int input = memfd_create("jovdialogs-request", MFD_CLOEXEC);
    if (input < 0 || !writeAll(input, plat::dialogs::encode(request)) || lseek(input, 0, SEEK_SET) != 0) {
        if (input >= 0)
            close(input);
        return -1;
    }
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input);
        return -1;
    }
    const std::string program = dialogProgram();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input);
    close(output[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "dialogs: cannot run %s: %s\n", program.c_str(), std::strerror(spawned));
        close(output[0]);
        return -1;
    }

    std::string reply;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reply.append(buffer, size_t(got));
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    plat::sdl::restoreFocusAfterModal();
    if (!WIFEXITED(status))
        return -1;
    // A whole answer counts, whatever its end looked like (a leak checker
    // may change the status of a program that answered).
    if (plat::dialogs::takeField(reply, answer) && reply.empty())
        return plat::dialogs::kAnswered;
    return WEXITSTATUS(status) == plat::dialogs::kAnswered ? -1 : WEXITSTATUS(status);
}

// The filter as the dialog program reads it: its entries only, each
// name with its patterns joined by ';'.
std::string filterOf(const char* filter)
{
    std::string text;
    for (const plat::detail::FilterEntry& entry : plat::detail::parseFilter(filter)) {
        text += entry.name;
        text += '\0';
        for (size_t i = 0; i < entry.patterns.size(); ++i)
            text += (i ? ";" : "") + entry.patterns[i];
        text += '\0';
    }
    text += '\0';
    return text;
}

bool runFileDialog(plat::FileDialog& dialog, bool save)
{
    if (!dialog.file || dialog.maxFile == 0)
        return false;
    plat::dialogs::Request request;
    request.kind = save ? plat::dialogs::Kind::Save : plat::dialogs::Kind::Open;
    request.owner = ownerWindow(dialog.owner);
    request.title = dialog.title ? dialog.title : (save ? "Save As" : "Open");
    request.filter = filterOf(dialog.filter);
    request.filterIndex = dialog.filterIndex;
    request.file.assign(dialog.file, strnlen(dialog.file, dialog.maxFile));
    request.initialDir = dialog.initialDir ? dialog.initialDir : "";
    request.flags = dialog.flags;
    request.defExt = dialog.defExt ? dialog.defExt : "";
    std::string path;
    if (runDialogProgram(request, path) != plat::dialogs::kAnswered || path.empty())
        return false;
    return plat::detail::handBackPath(dialog, path);
}

}  // namespace

namespace plat {

bool getOpenFileName(FileDialog& dialog)
{
    detail::beforeModal();
    return runFileDialog(dialog, false);
}

bool getSaveFileName(FileDialog& dialog)
{
    detail::beforeModal();
    return runFileDialog(dialog, true);
}

int messageBox(NativeWindow* owner, const char* text, const char* caption, unsigned type)
{
    detail::beforeModal();
    dialogs::Request request;
    request.kind = dialogs::Kind::Message;
    request.owner = ownerWindow(owner);
    request.text = text ? text : "";
    request.caption = caption ? caption : "Error";
    request.type = type;
    std::string answer;
    if (runDialogProgram(request, answer) != dialogs::kAnswered) {
        // Nobody saw it: standard error is all that is left.
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return 0;
    }
    return std::atoi(answer.c_str());
}

}  // namespace plat
