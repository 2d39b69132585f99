// Replacing a file on POSIX systems: mkstemp, write, fsync, rename, and an
// fsync of the folder.
#include "../platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// mkstemp makes the file 0600; a saved map should get the mode a plain
// fopen would have given, or keep the mode of the file it replaces.
mode_t modeFor(const std::string& path)
{
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return synced;
}

bool fail(std::string& error, int reason)
{
    error = std::strerror(reason);
    return false;
}

}  // namespace

namespace plat {

// Text mode changes nothing here: a line feed is the line end.
bool replaceFile(const char* pathText, const void* data, size_t size, bool, std::string& error)
{
    const std::string path = pathText ? pathText : "";
    // The rename below needs only the folder's permission; a file its owner
    // has made read-only must stay as it is, as a plain open for writing
    // would leave it.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return fail(error, errno);
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(error, errno);
    const mode_t mode = modeFor(path);
    if (!writeAll(fd, static_cast<const unsigned char*>(data), size) || ::fchmod(fd, mode) != 0 ||
        ::fsync(fd) != 0) {
        const int reason = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, reason);
    }
    // close can report a write error that surfaced late; the descriptor is
    // gone either way.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int reason = errno;
        ::unlink(temporary.c_str());
        return fail(error, reason);
    }
    // The rename is durable only once the folder's entry is on disk.
    if (!syncFolder(folderOf(path)))
        return fail(error, errno);
    return true;
}

}  // namespace plat
