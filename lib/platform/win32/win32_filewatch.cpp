// File watches on Windows: ReadDirectoryChangesW on the file's folder, one
// overlapped read kept pending and looked at without waiting, filtered by
// the file's name (the system's case rules), so a save that writes a new
// file and renames it over the old one is seen like a write in place.
#include "win32_internal.h"

#include <cstddef>
#include <cstring>

namespace plat {

struct FileWatch {
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    std::wstring name;
    bool pending = false;
    alignas(DWORD) BYTE buffer[16 * 1024];
};

namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE;

bool startRead(FileWatch& watch)
{
    ResetEvent(watch.event);
    watch.overlapped = OVERLAPPED{};
    watch.overlapped.hEvent = watch.event;
    watch.pending = ReadDirectoryChangesW(watch.folder, watch.buffer, sizeof watch.buffer, FALSE, kChanges, nullptr,
                                          &watch.overlapped, nullptr)
                    != 0;
    return watch.pending;
}

bool sameName(const wchar_t* name, size_t length, const std::wstring& wanted)
{
    return length == wanted.size()
           && CompareStringOrdinal(name, int(length), wanted.c_str(), int(wanted.size()), TRUE) == CSTR_EQUAL;
}

// Whether the records of a finished read name the file.
bool namesFile(const FileWatch& watch, DWORD bytes)
{
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
        FILE_NOTIFY_INFORMATION record;
        std::memcpy(&record, watch.buffer + at, sizeof record);
        const DWORD nameOffset = DWORD(offsetof(FILE_NOTIFY_INFORMATION, FileName));
        const DWORD nameBytes = record.FileNameLength;
        if (at + nameOffset + nameBytes > bytes)
            break;
        std::wstring name(nameBytes / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), watch.buffer + at + nameOffset, name.size() * sizeof(wchar_t));
        const bool written = record.Action == FILE_ACTION_ADDED || record.Action == FILE_ACTION_MODIFIED
                             || record.Action == FILE_ACTION_RENAMED_NEW_NAME;
        if (written && sameName(name.data(), name.size(), watch.name))
            return true;
        if (record.NextEntryOffset == 0)
            break;
        at += record.NextEntryOffset;
    }
    return false;
}

}  // namespace

FileWatch* watchFile(const char* utf8Path)
{
    if (!utf8Path || !*utf8Path)
        return nullptr;
    const std::wstring path = win32::widen(utf8Path, std::strlen(utf8Path));
    const size_t slash = path.find_last_of(L"/\\");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return nullptr;
    FileWatch* watch = new FileWatch;
    watch->name = name;
    watch->folder =
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    watch->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watch->folder == INVALID_HANDLE_VALUE || !watch->event || !startRead(*watch)) {
        unwatchFile(watch);
        return nullptr;
    }
    return watch;
}

bool fileChanged(FileWatch* watch)
{
    if (!watch)
        return false;
    bool changed = false;
    // The reads finished since the last look, each started again at once;
    // bounded, should the system finish them as fast as they start.
    for (int read = 0; read < 16 && watch->pending && WaitForSingleObject(watch->event, 0) == WAIT_OBJECT_0; ++read) {
        DWORD bytes = 0;
        const bool done = GetOverlappedResult(watch->folder, &watch->overlapped, &bytes, FALSE) != 0;
        watch->pending = false;
        // No records (the buffer overflowed) or a failed read: the file may
        // be among what was lost.
        if (!done || bytes == 0 || namesFile(*watch, bytes))
            changed = true;
        startRead(*watch);
    }
    return changed;
}

void unwatchFile(FileWatch* watch)
{
    if (!watch)
        return;
    if (watch->pending) {
        // The read writes into the watch until the system has cancelled it.
        CancelIoEx(watch->folder, &watch->overlapped);
        DWORD bytes = 0;
        GetOverlappedResult(watch->folder, &watch->overlapped, &bytes, TRUE);
    }
    if (watch->folder != INVALID_HANDLE_VALUE)
        CloseHandle(watch->folder);
    if (watch->event)
        CloseHandle(watch->event);
    delete watch;
}

}  // namespace plat
