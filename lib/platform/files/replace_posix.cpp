// Replacing a file on POSIX systems: an unnamed file in the target's folder
// (O_TMPFILE) written and fsynced, linked to a fresh name and renamed over
// the target, then an fsync of the folder. A kill before the link leaves
// nothing behind. Where the file system has no unnamed files, mkstemp
// makes a named one instead; a save removes what such a save left when it
// was killed. Opening a file to read, and the processors.
#include "replace_posix.h"

#include "../platform.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using plat::files::Temporary;

// A temporary's name: the target's, this mark, six letters or digits.
constexpr char kTemporaryMark[] = ".tmp-";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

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

bool syncFolderAt(const std::string& folder)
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

bool isTemporaryOf(const char* entry, const std::string& base)
{
    const size_t markLength = sizeof kTemporaryMark - 1;
    if (std::strncmp(entry, base.c_str(), base.size()) != 0
        || std::strncmp(entry + base.size(), kTemporaryMark, markLength) != 0)
        return false;
    const char* suffix = entry + base.size() + markLength;
    if (std::strlen(suffix) != kSuffixLength)
        return false;
    for (const char* c = suffix; *c; ++c)
        if (!std::strchr(kSuffixLetters, *c))
            return false;
    return true;
}

// Temporaries of saves to path that were killed before their rename: plain
// files of the pattern untouched for kStaleTemporarySeconds. A younger one
// may be another save's, still being written.
void removeStaleTemporaries(const std::string& path)
{
    const std::string folder = folderOf(path);
    const std::string base = path.substr(path.find_last_of('/') + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info;
        if (isTemporaryOf(entry->d_name, base)
            && ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && now - info.st_mtime > plat::files::kStaleTemporarySeconds)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A name beside path that no file has, chosen at random as mkstemp does.
std::string freshSuffix()
{
    static uint64_t state = uint64_t(::getpid()) << 32;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t value = (state += 0x9E3779B97F4A7C15ull) ^ uint64_t(now.tv_nsec) ^ uint64_t(now.tv_sec) << 30;
    value = (value ^ (value >> 31)) * 0xBF58476D1CE4E5B9ull;
    value ^= value >> 29;
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i, value /= sizeof kSuffixLetters - 1)
        suffix += kSuffixLetters[value % (sizeof kSuffixLetters - 1)];
    return suffix;
}

// An unnamed file in path's folder; -1 with errno set when there is none
// (EOPNOTSUPP, EISDIR or EINVAL: the file system or the kernel cannot).
int openUnnamed(const std::string& path)
{
#ifdef O_TMPFILE
    return ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
    (void)path;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

bool noUnnamedFiles(int reason)
{
    return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
}

// Gives the complete unnamed file a fresh name beside path: through
// /proc/self/fd, or AT_EMPTY_PATH where /proc is not mounted.
bool linkFresh(int fd, const std::string& path, std::string& temporary)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + kTemporaryMark + freshSuffix();
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
#ifdef AT_EMPTY_PATH
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0)
            return true;
#endif
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The bytes, the mode and the disk: false with errno set.
bool fill(int fd, const void* data, size_t size, mode_t mode)
{
    return writeAll(fd, static_cast<const unsigned char*>(data), size) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
}

}  // namespace

namespace plat {
namespace files {

bool replaceFileUsing(Temporary kind, const char* pathText, const void* data, size_t size, std::string& error,
                      std::string* folder)
{
    const std::string path = followLinks(pathText ? pathText : "");
    if (path.empty())
        return fail(error, errno ? errno : ENOENT);
    // The rename below needs only the folder's permission; a file its owner
    // has made read-only must stay as it is, as a plain open for writing
    // would leave it.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return fail(error, errno);
    removeStaleTemporaries(path);
    const mode_t mode = modeFor(path);

    std::string temporary;
    int fd = kind == Temporary::Unnamed ? openUnnamed(path) : -1;
    if (fd >= 0) {
        if (!fill(fd, data, size, mode) || !linkFresh(fd, path, temporary)) {
            const int reason = errno;
            ::close(fd);
            return fail(error, reason);
        }
    } else {
        if (kind == Temporary::Unnamed && !noUnnamedFiles(errno))
            return fail(error, errno);
        temporary = path + kTemporaryMark + std::string(kSuffixLength, 'X');
        fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return fail(error, errno);
        if (!fill(fd, data, size, mode)) {
            const int reason = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return fail(error, reason);
        }
    }
    // close can report a write error that surfaced late; the descriptor is
    // gone either way.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int reason = errno;
        ::unlink(temporary.c_str());
        return fail(error, reason);
    }
    // The rename is durable only once the folder's entry is on disk.
    if (folder)
        *folder = folderOf(path);
    else if (!syncFolderAt(folderOf(path)))
        return fail(error, errno);
    return true;
}

}  // namespace files

// Text mode changes nothing here: a line feed is the line end.
bool replaceFile(const char* path, const void* data, size_t size, bool, std::string& error)
{
    return files::replaceFileUsing(files::Temporary::Unnamed, path, data, size, error);
}

bool replaceFileInBatch(const char* path, const void* data, size_t size, bool, std::string& folder, std::string& error)
{
    return files::replaceFileUsing(files::Temporary::Unnamed, path, data, size, error, &folder);
}

bool syncFolder(const char* folder, std::string& error)
{
    return syncFolderAt(folder ? folder : "") || fail(error, errno);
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
