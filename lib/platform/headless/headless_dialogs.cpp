// File dialogs and message boxes, with no one to answer them: a dialog is
// cancelled, a message box is written to standard error and answered as
// Escape would. The test controls answer them instead.
#include "../common/beforemodal.h"
#include "headless_internal.h"

#include <cstdio>

namespace headless {
namespace {

bool hasButton(unsigned type, int button)
{
    switch (type & plat::kMbButtonsMask) {
    case plat::kMbOk: return button == plat::kIdOk;
    case plat::kMbYesNoCancel: return button == plat::kIdYes || button == plat::kIdNo || button == plat::kIdCancel;
    case plat::kMbYesNo: return button == plat::kIdYes || button == plat::kIdNo;
    default: return false;
    }
}

int escapeAnswer(unsigned type)
{
    switch (type & plat::kMbButtonsMask) {
    case plat::kMbYesNoCancel: return plat::kIdCancel;
    case plat::kMbYesNo: return plat::kIdNo;
    default: return plat::kIdOk;
    }
}

bool runDialog(plat::FileDialog& dialog, bool save)
{
    return detail::gHooks.fileDialog && detail::gHooks.fileDialog(dialog, save);
}

}  // namespace
}  // namespace headless

namespace plat {

bool getOpenFileName(FileDialog& dialog)
{
    detail::beforeModal();
    return headless::runDialog(dialog, false);
}

bool getSaveFileName(FileDialog& dialog)
{
    detail::beforeModal();
    return headless::runDialog(dialog, true);
}

int messageBox(NativeWindow* owner, const char* text, const char* caption, unsigned type)
{
    detail::beforeModal();
    int answer = headless::escapeAnswer(type);
    if (headless::detail::gHooks.messageBox)
        headless::detail::gHooks.messageBox(owner, text, caption, type, answer);
    else
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return headless::hasButton(type, answer) ? answer : 0;
}

}  // namespace plat
