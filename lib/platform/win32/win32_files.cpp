// The Win32 backend's file operations beyond the shared ones: the
// executable's folder, from GetModuleFileNameW.
#include "win32_internal.h"

#include <string>

namespace plat {

std::string executableFolder()
{
    // Long paths may pass MAX_PATH: the buffer grows until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return std::string();
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return std::string();
    const std::wstring folder = path.substr(0, slash);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), int(folder.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string utf8(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), int(folder.size()), utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace plat
