// Runs the real file dialogs and message boxes one after another, as named
// on the command line, and prints what each returned. dialogs_test.sh drives
// it under Xvfb with xdotool.
#include "platform/platform.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

const char kMapFilter[] = "BrisokaMap\0*.bkm\0";
const char kTextFilter[] = "Ascii File\0*.txt\0";

plat::NativeWindow* gOwner = nullptr;  // made by the "window" operation
bool gEscapeSeen = false;

plat::LResult ownerProc(plat::NativeWindow* window, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    if (msg == plat::kMsgKeyDown && wParam == plat::kVkEscape) {
        gEscapeSeen = true;
        return 0;
    }
    return plat::defWindowProc(window, msg, wParam, lParam);
}

bool makeOwner()
{
    const plat::WindowClass cls{0, ownerProc, plat::getModuleInstance(), plat::loadArrowCursor(), "dialogtest"};
    if (!plat::registerClass(cls))
        return false;
    gOwner = plat::createWindow(0, "dialogtest", "dialogtest owner", plat::kStyleCaption | plat::kStyleSysMenu, 0, 0,
                                320, 240, plat::getModuleInstance(), nullptr);
    if (!gOwner)
        return false;
    plat::showWindow(gOwner, plat::kShow);
    return true;
}

// Handles the owner's messages until Escape reaches it (at most 10 s): it
// can only once the focus has come back to it after the last dialog.
bool lingerUntilEscape()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gEscapeSeen && std::chrono::steady_clock::now() < deadline) {
        plat::Message message;
        while (plat::peekMessage(message)) {
            plat::translateMessage(message);
            plat::dispatchMessage(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return gEscapeSeen;
}

bool fileDialog(bool save, const char* title, const char* filter, const char* defExt, char* buffer, uint32_t size)
{
    plat::FileDialog dialog{};
    dialog.owner = gOwner;
    dialog.filter = filter;
    dialog.file = buffer;
    dialog.maxFile = size;
    dialog.initialDir = "maps";
    dialog.title = title;
    dialog.flags = plat::kDlgPathMustExist | plat::kDlgFileMustExist;
    dialog.defExt = defExt;
    return save ? plat::getSaveFileName(dialog) : plat::getOpenFileName(dialog);
}

// Prints "<op> ok <path>" or "<op> no <what the buffer holds>".
void report(const char* op, bool chosen, const char* buffer)
{
    std::printf("%s %s %s\n", op, chosen ? "ok" : "no", buffer);
}

bool run(const std::string& op)
{
    char file[256] = "";
    if (op == "window") {
        std::printf("window %s\n", makeOwner() ? "ok" : "no");
    } else if (op == "linger") {
        std::printf("linger %s\n", lingerUntilEscape() ? "escape" : "timeout");
    } else if (op == "save") {
        report("save", fileDialog(true, "Save Brisoka Map", kMapFilter, "bkm", file, sizeof file), file);
    } else if (op == "open") {
        report("open", fileDialog(false, "Open Brisoka Map", kMapFilter, "bkm", file, sizeof file), file);
    } else if (op == "export") {
        report("export", fileDialog(true, "Export Brisoka Map", kTextFilter, "txt", file, sizeof file), file);
    } else if (op == "tiny") {
        // Any path under the test folder is longer than 15 bytes.
        char small[16] = "x";
        report("tiny", fileDialog(true, "Save Brisoka Map", kMapFilter, "bkm", small, sizeof small), small);
    } else if (op == "message" || op == "error" || op == "warning") {
        // No owner, as the program's own message boxes have none.
        const unsigned type = op == "error" ? plat::kMbIconError : op == "warning" ? plat::kMbIconWarning : plat::kMbOk;
        const int result = plat::messageBox(nullptr, "Invalid map data",
                                            op == "warning" ? "Map Load Warning" : "Map Load Error", type);
        std::printf("%s %d\n", op.c_str(), result);
    } else {
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        return false;
    }
    std::fflush(stdout);  // the driver reads each line while the next dialog is open
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!run(argv[i]))
            return 2;
    }
    if (gOwner)
        plat::destroyWindow(gOwner);
    return 0;
}
