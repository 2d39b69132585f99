// The clipboard as CF_UNICODETEXT: UTF-16 in a movable global block, owned
// by a message-only window of this backend's (the clipboard takes data only
// from an owner).
#include "../common/cliptext.h"
#include "jovutf8.h"
#include "win32_internal.h"

#include <cstring>

namespace plat {
namespace {

HWND clipboardOwner()
{
    static const HWND owner =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    return owner;
}

// Another program may hold the clipboard open for a moment.
bool openClipboard()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (OpenClipboard(clipboardOwner()))
            return true;
        Sleep(5);
    }
    return false;
}

// At most units UTF-16 code units up to the first zero, as UTF-8; a lone
// surrogate becomes U+FFFD. False once the text passes kMaxClipboardText.
bool narrow(const wchar_t* wide, size_t units, std::string& out)
{
    for (size_t i = 0; i < units && wide[i] != 0; ++i) {
        char32_t code = char32_t(wide[i]);
        const bool high = code >= 0xD800 && code < 0xDC00;
        if (high && i + 1 < units && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00);
            ++i;
        }
        utf8::append(out, code);
        if (out.size() > kMaxClipboardText)
            return false;
    }
    return true;
}

}  // namespace

bool setClipboardText(const char* utf8)
{
    size_t len = 0;
    std::string text;
    if (!cliptext::placeable(utf8, len) || !cliptext::bounded(utf8, len, text))
        return false;
    const std::wstring wide = win32::widen(text.data(), text.size());
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return false;
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(memory, wide.c_str(), bytes);
    GlobalUnlock(block);
    if (!openClipboard()) {
        GlobalFree(block);
        return false;
    }
    // Once placed, the block is the system's.
    const bool placed = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block);
    if (!placed)
        GlobalFree(block);
    CloseClipboard();
    return placed;
}

bool getClipboardText(std::string& utf8)
{
    utf8.clear();
    if (!openClipboard())
        return false;
    bool read = true;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        HANDLE block = GetClipboardData(CF_UNICODETEXT);
        const wchar_t* wide = block ? static_cast<const wchar_t*>(GlobalLock(block)) : nullptr;
        read = wide && narrow(wide, GlobalSize(block) / sizeof(wchar_t), utf8);
        if (wide)
            GlobalUnlock(block);
    }
    CloseClipboard();
    if (!read)
        utf8.clear();
    return read;
}

}  // namespace plat
