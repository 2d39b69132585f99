// The per-user state folder after the XDG base directory rules, and file
// locks with flock, which the system drops when the process ends however it
// ends.
#include "../platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds the per-user folders from the environment and hands out exclusive flock locks as heap
// objects that own their descriptor. Both ways of taking a lock open the file first and then go
// through lockOpened, which either wraps the descriptor or closes it. A lock obtained is given
// back with releaseLock, which needs the stored path to remove the file.
struct plat::FileLock {
    int fd;
    std::string path;
};

namespace plat {

std::string userStateFolder(const char* posixName, const char* /*windowsName*/)
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG rules ask, and the home folder serves instead.
    if (state && state[0] == '/')
        return std::string(state) + "/" + posixName;
    const std::string home = userHomeFolder();
    if (home.empty())
        return std::string();
    return home + "/.local/state/" + posixName;
}

std::string userHomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string();
}

namespace {

// The lock on an open file; the descriptor is closed when it cannot be had.
FileLock* lockOpened(int fd, std::string path, bool& busy, std::string& error)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        // Only a lock held elsewhere counts as busy. errno is read here because close may
        // overwrite it.
        busy = errno == EWOULDBLOCK;
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return new FileLock{fd, std::move(path)};
}

}  // namespace

FileLock* createLockedFile(const char* folder, const char* suffix, std::string& name, std::string& error)
{
    const std::string prefix = std::string(folder) + "/";
    std::string path = prefix + "XXXXXX" + suffix;
    // mkostemps replaces the six X in place and must know how much follows them: 5 for ".lock".
    const int suffixLength = int(std::strlen(suffix));
    const int fd = ::mkostemps(path.data(), suffixLength, O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    bool busy = false;
    FileLock* lock = lockOpened(fd, path, busy, error);
    if (!lock) {
        ::unlink(path.c_str());
        return nullptr;
    }
    name = path.substr(prefix.size());
    return lock;
}

FileLock* lockFile(const char* path, bool& busy, std::string& error)
{
    busy = false;
    // Without O_TRUNC an existing file keeps its contents, even when the lock is then refused.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return lockOpened(fd, path, busy, error);
}

bool touchLock(FileLock* lock)
{
    return lock && ::futimens(lock->fd, nullptr) == 0;
}

void releaseLock(FileLock* lock, bool removeFile)
{
    if (!lock)
        return;
    // The name is removed while the lock is still held, since close gives the lock up.
    if (removeFile)
        ::unlink(lock->path.c_str());
    ::close(lock->fd);
    delete lock;
}

}  // namespace plat
