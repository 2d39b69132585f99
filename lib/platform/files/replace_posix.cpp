// Replacing a file on POSIX systems: mkstemp, write, fsync, rename, and an
// fsync of the folder. Opening a file to read, and the processors.
#include "../platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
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

// The file a save to path must replace: path itself, or when path is a
// symbolic link the file it names, links followed to the end (a dangling
// link names the file to create). Renaming over the link would turn it into
// a plain file and leave its target with the old content. Empty, with errno
// set, when the links do not end (a loop) or cannot be read.
std::string followLinks(const std::string& path)
{
    constexpr int kMaxLinks = 40;  // the system's own limit for a path
    std::string target = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;  // a plain file, or nothing yet: written here
        std::string link(size_t(PATH_MAX), '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0)
            return std::string();
        if (size_t(length) >= link.size()) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        link.resize(size_t(length));
        // A relative link is read from the folder that holds it.
        target = link[0] == '/' ? link : folderOf(target) + "/" + link;
    }
    errno = ELOOP;
    return std::string();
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
    const std::string path = followLinks(pathText ? pathText : "");
    if (path.empty())
        return fail(error, errno ? errno : ENOENT);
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
    if (!writeAll(fd, static_cast<const unsigned char*>(data), size) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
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

std::FILE* openFile(const char* utf8Path, const char* mode)
{
    if (!utf8Path || !mode)
        return nullptr;
    return std::fopen(utf8Path, mode);
}

std::FILE* openRegularFile(const char* utf8Path, uint64_t& size, std::string& error)
{
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it
    // is cleared again once the file is known to be a regular one.
    const int fd = utf8Path ? ::open(utf8Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        error = std::strerror(utf8Path ? errno : EINVAL);
        return nullptr;
    }
    struct stat info;
    const char* kind = nullptr;
    if (::fstat(fd, &info) != 0)
        error = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        kind = "a folder";
    else if (S_ISFIFO(info.st_mode))
        kind = "a FIFO";
    else if (S_ISSOCK(info.st_mode))
        kind = "a socket";
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        kind = "a device";
    else if (!S_ISREG(info.st_mode))
        kind = "a special file";
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = std::strerror(errno);
    else if (std::FILE* file = ::fdopen(fd, "rb")) {
        size = uint64_t(info.st_size);
        return file;
    } else {
        error = std::strerror(errno);
    }
    if (kind)
        error = std::string("not a regular file (") + kind + ")";
    ::close(fd);
    return nullptr;
}

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

}  // namespace plat
