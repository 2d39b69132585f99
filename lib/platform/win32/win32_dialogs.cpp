// Win32 backend: the common file dialogs and message boxes.
#include "../common/beforemodal.h"
#include "win32_internal.h"

#include <cderr.h>
#include <commdlg.h>

namespace plat {
namespace {

// These flags go into OPENFILENAMEA as they are, with no translation, so a value that differs must
// stop the build.
static_assert(kDlgPathMustExist == OFN_PATHMUSTEXIST && kDlgFileMustExist == OFN_FILEMUSTEXIST
                  && kDlgOverwritePrompt == OFN_OVERWRITEPROMPT,
              "dialog flags are the system's");
static_assert(kMbOk == MB_OK && kMbYesNoCancel == MB_YESNOCANCEL && kMbYesNo == MB_YESNO && kMbIconError == MB_ICONERROR
                  && kMbIconWarning == MB_ICONWARNING && kMbButtonsMask == MB_TYPEMASK && kMbIconMask == MB_ICONMASK,
              "box types are the system's");
// messageBox returns the system's answer unconverted, so callers may compare it with these
// constants.
static_assert(kIdOk == IDOK && kIdCancel == IDCANCEL && kIdYes == IDYES && kIdNo == IDNO,
              "box answers are the system's");

// A null handle or one whose window is gone gives null, and the dialog then opens without an
// owner.
HWND ownerOf(NativeWindow* owner)
{
    HWND hwnd = win32::toHwnd(owner);
    return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

// The chosen path is written into the caller's own buffer, dialog.file. False covers both a cancel
// and a failure.
bool runDialog(FileDialog& dialog, bool save)
{
    if (!dialog.file || dialog.maxFile == 0)
        return false;
    OPENFILENAMEA ofn{};
    // The 64-bit size; a 32-bit program's value makes the call fail.
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ownerOf(dialog.owner);
    ofn.lpstrFilter = dialog.filter;
    ofn.nFilterIndex = dialog.filterIndex;
    ofn.lpstrFile = dialog.file;
    ofn.nMaxFile = dialog.maxFile;
    ofn.lpstrInitialDir = dialog.initialDir;
    ofn.lpstrTitle = dialog.title;
    ofn.lpstrDefExt = dialog.defExt;
    // The program's relative paths stay relative to the folder it started in.
    DWORD flags = dialog.flags | OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    // A save may name a new file, so the must-exist flag is dropped even if the caller set it.
    if (save)
        flags &= ~DWORD(OFN_FILEMUSTEXIST);
    ofn.Flags = flags;
    const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // Read straight after the dialog, before other calls can replace it; a plain cancel gives 0.
    const DWORD error = chosen ? 0 : CommDlgExtendedError();
    win32::forgetInputAfterModal();
    if (chosen)
        return true;
    if (error == FNERR_BUFFERTOOSMALL) {
        // The system leaves the needed size in the first bytes of the buffer, which must not be
        // read as a path. The maxFile check above guarantees room for the terminator.
        dialog.file[0] = '\0';
        messageBox(dialog.owner, "The chosen path is too long.", dialog.title, kMbIconError);
    }
    return false;
}

}  // namespace

bool getOpenFileName(FileDialog& dialog)
{
    detail::beforeModal();
    return runDialog(dialog, false);
}

bool getSaveFileName(FileDialog& dialog)
{
    detail::beforeModal();
    return runDialog(dialog, true);
}

int messageBox(NativeWindow* owner, const char* text, const char* caption, unsigned type)
{
    detail::beforeModal();
    // Without an owner the box still belongs over the program's window.
    HWND hwnd = ownerOf(owner);
    if (!hwnd)
        hwnd = win32::mainWindow();
    const int pressed = MessageBoxA(hwnd, text ? text : "", caption ? caption : "", type);
    // Keys pressed in the box, such as the Enter that closed it, must not reach the program.
    win32::forgetInputAfterModal();
    return pressed;
}

}  // namespace plat
