// The per-user state folder under the local application data, and file
// locks as handles opened without sharing, which the system closes when the
// process ends however it ends.
#include "../platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

// Finds the per-user folder from the environment and hands out file locks, each a heap object
// owning one open handle. Opening and locking are a single step here: openUnshared asks for a
// handle that shares nothing, so holding it is holding the lock. Paths come in as UTF-8 and pass
// through wideOf on their way to the system. A lock obtained is given back with releaseLock, which
// closes the handle and frees the object.
struct plat::FileLock {
    HANDLE handle;
};

namespace plat {
namespace {

std::wstring wideOf(const std::string& text)
{
    // A source length of -1 means up to the terminator, which is then counted too: "ab" gives 3,
    // and the resize below cuts the string back to 2. A result of 0 is a failure.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(size_t(length - 1));
    return wide;
}

std::string utf8Of(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(size_t(length - 1));
    return text;
}

// Uses the familiar strerror wording for common codes; others keep their number, so 32 becomes
// "Error 32".
std::string errorText(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    default: return "Error " + std::to_string(code);
    }
}

// DELETE access lets releaseLock remove the file through the handle that
// still holds it.
HANDLE openUnshared(const std::wstring& path, DWORD disposition)
{
    // The share mode of 0 is the lock itself: until the handle closes, another open for reading,
    // writing or deleting fails.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string userStateFolder(const char* /*posixName*/, const char* windowsName)
{
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    // On success the length leaves out the terminator; for a buffer too small it is the size
    // needed, so a value at or above the capacity means nothing usable was stored.
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0])
        return std::string();
    return utf8Of(std::wstring(buffer, length)) + "\\" + windowsName;
}

std::string userHomeFolder()
{
    return std::string();
}

FileLock* createLockedFile(const char* folder, const char* suffix, std::string& name, std::string& error)
{
    // Counts on across calls, so two calls within the same clock tick still try different names.
    static unsigned gCount = 0;
    const unsigned long long start = GetTickCount64();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(start) + "-"
                                      + std::to_string(++gCount) + suffix;
        // CREATE_NEW fails if the name exists, so a file made by someone else is never taken over.
        const HANDLE handle = openUnshared(wideOf(std::string(folder) + "\\" + candidate), CREATE_NEW);
        if (handle != INVALID_HANDLE_VALUE) {
            name = candidate;
            return new FileLock{handle};
        }
        const DWORD code = GetLastError();
        // Only a name already taken is worth another try; any other error would most likely meet
        // the next name too.
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = errorText(code);
            return nullptr;
        }
    }
    error = "no free name";
    return nullptr;
}

FileLock* lockFile(const char* path, bool& busy, std::string& error)
{
    busy = false;
    const HANDLE handle = openUnshared(wideOf(path), OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A file another handle holds shows up as a failed open, so busy is read from the error
        // code.
        busy = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
        error = errorText(code);
        return nullptr;
    }
    return new FileLock{handle};
}

bool touchLock(FileLock* lock)
{
    if (!lock)
        return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Only the last write time is set; the null arguments leave the creation and access times
    // alone.
    return SetFileTime(lock->handle, nullptr, nullptr, &now) != 0;
}

void releaseLock(FileLock* lock, bool removeFile)
{
    if (!lock)
        return;
    if (removeFile) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        // This only marks the file; it goes when the handle is closed below, so the lock holds
        // until then.
        SetFileInformationByHandle(lock->handle, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(lock->handle);
    delete lock;
}

}  // namespace plat
