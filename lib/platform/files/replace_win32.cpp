// Replacing a file on Windows: a temporary file in the target's folder,
// every write checked, FlushFileBuffers, then ReplaceFileW over an existing
// file or MoveFileExW (replace, write through) where there is none yet. A
// save removes the temporaries that killed saves left beside the target.
// Opening a file to read, and the processors.
#include "../platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

namespace plat {
namespace {

// The reasons a user meets most often read as they do on the other systems;
// the rest are the system's own text.
std::string reasonText(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return "No such file or directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    default: break;
    }
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string reason = length && text ? std::string(text, length) : "Error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!reason.empty()
           && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

bool fail(std::string& error, DWORD code)
{
    error = reasonText(code);
    return false;
}

// Paths come in UTF-8; the wide calls take any name the file system has.
std::wstring widen(const char* text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(size_t(length - 1));
    return wide;
}

// The absolute form of a path: ReplaceFileW needs one under Wine.
std::wstring absolute(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return full;
}

// A new file beside the target that nobody else has opened.
HANDLE createTemporary(const std::wstring& path, std::wstring& temporary)
{
    LARGE_INTEGER seed;
    QueryPerformanceCounter(&seed);
    unsigned long long value = static_cast<unsigned long long>(seed.QuadPart) ^ GetCurrentProcessId();
    for (int attempt = 0; attempt < 100; ++attempt) {
        value = value * 6364136223846793005ull + 1442695040888963407ull;
        const std::wstring suffix = std::to_wstring(value % 1000000000ull);
        temporary = path + L".tmp-" + suffix;
        HANDLE file =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Seconds a temporary must have been left untouched before a later save
// takes it for the leftover of a crash.
constexpr ULONGLONG kStaleSeconds = 10 * 60;
constexpr ULONGLONG kFileTimeTicksPerSecond = 10000000;  // FILETIME counts 100 ns

ULONGLONG ticksOf(const FILETIME& time)
{
    return ULONGLONG(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Temporaries of saves to path that never reached their replace: the
// target's name, ".tmp-" and digits, untouched for kStaleSeconds and open
// in no process. A file opened without sharing and deleted on close proves
// the last: the open fails while anyone else has it.
void removeStaleTemporaries(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring prefix = path.substr(folder.size()) + L".tmp-";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L".tmp-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const ULONGLONG now = ticksOf(nowTime);
    do {
        const std::wstring name = found.cFileName;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.find_first_not_of(L"0123456789", prefix.size()) != std::wstring::npos
            || (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            || now < ticksOf(found.ftLastWriteTime) + kStaleSeconds * kFileTimeTicksPerSecond)
            continue;
        HANDLE file = CreateFileW((folder + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool writeAll(HANDLE file, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool replaceFile(const char* pathText, const void* data, size_t size, bool textMode, std::string& error)
{
    const std::wstring given = widen(pathText ? pathText : "");
    if (given.empty())
        return fail(error, ERROR_INVALID_NAME);
    const std::wstring path = absolute(given);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Replacing needs only the folder's permission; a file its owner has
    // made read-only must stay as it is, as a plain open for writing would
    // leave it.
    if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return fail(error, ERROR_ACCESS_DENIED);

    removeStaleTemporaries(path);

    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::vector<unsigned char> text;
    if (textMode) {
        text.reserve(size + size / 16);
        for (size_t i = 0; i < size; ++i) {
            if (bytes[i] == '\n')
                text.push_back('\r');
            text.push_back(bytes[i]);
        }
        bytes = text.data();
        size = text.size();
    }

    std::wstring temporary;
    HANDLE file = createTemporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return fail(error, GetLastError());
    if (!writeAll(file, bytes, size) || !FlushFileBuffers(file)) {
        const DWORD reason = GetLastError();
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return fail(error, reason);
    }
    if (!CloseHandle(file)) {
        const DWORD reason = GetLastError();
        DeleteFileW(temporary.c_str());
        return fail(error, reason);
    }
    const BOOL replaced =
        exists
            ? ReplaceFileW(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
            : MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        const DWORD reason = GetLastError();
        DeleteFileW(temporary.c_str());
        return fail(error, reason);
    }
    return true;
}

bool replaceFileInBatch(const char* path, const void* data, size_t size, bool textMode, std::string& folder,
                        std::string& error)
{
    folder.clear();
    return replaceFile(path, data, size, textMode, error);
}

bool syncFolder(const char*, std::string&)
{
    return true;
}

std::FILE* openFile(const char* utf8Path, const char* mode)
{
    if (!utf8Path || !mode)
        return nullptr;
    return _wfopen(widen(utf8Path).c_str(), widen(mode).c_str());
}

std::FILE* openRegularFile(const char* utf8Path, uint64_t& size, std::string& error)
{
    if (!utf8Path) {
        error = "no file name given";
        return nullptr;
    }
    // Looked at before it is opened: a pipe or a device may wait.
    const std::wstring wide = widen(utf8Path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "No such file or directory"
                                                                             : reasonText(code);
        return nullptr;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = "not a regular file (a folder)";
        return nullptr;
    }
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    if (!file) {
        error = std::strerror(errno);
        return nullptr;
    }
    const HANDLE handle = HANDLE(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER length;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &length)) {
        std::fclose(file);
        error = "not a regular file (a device)";
        return nullptr;
    }
    size = uint64_t(length.QuadPart);
    return file;
}

int usableProcessors()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    int count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1)
            ++count;
    return count > 0 ? count : 1;
}

}  // namespace plat
