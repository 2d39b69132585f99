// File watches on Linux: inotify on the file's folder, filtered by the
// file's name, so a save that writes a new file and renames it over the old
// one is seen like a write in place. Each watch has its own non-blocking
// inotify descriptor, drained when polled.
#include "../platform.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace plat {

struct FileWatch {
    int fd = -1;
    std::string name;
};

FileWatch* watchFile(const char* utf8Path)
{
    if (!utf8Path || !*utf8Path)
        return nullptr;
    const std::string path = utf8Path;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return nullptr;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR) < 0) {
        close(fd);
        return nullptr;
    }
    return new FileWatch{fd, name};
}

bool fileChanged(FileWatch* watch)
{
    if (!watch)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = read(watch->fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // EAGAIN: nothing more waiting
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            const size_t room = size_t(got - at) - sizeof(inotify_event);
            // Events lost to a full queue may have been the file's.
            if (event.mask & IN_Q_OVERFLOW)
                changed = true;
            else if (event.len > 0 && event.len <= room && strnlen(name, event.len) == watch->name.size()
                     && std::memcmp(name, watch->name.data(), watch->name.size()) == 0)
                changed = true;
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    return changed;
}

void unwatchFile(FileWatch* watch)
{
    if (!watch)
        return;
    close(watch->fd);
    delete watch;
}

}  // namespace plat
