// The headless backend as bkmtool ships it, without the test controls:
// nothing fails, dialogs are cancelled, message boxes go to standard error
// and are answered as Escape would.
#include "platform/headless/headless_internal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Calls the public plat functions with no hook installed and checks the default answers that
// remain. The first case shows that the hook pointers in gHooks are null; the others rely on that
// when they open message boxes, file dialogs and a window. The window procedure adds nothing of
// its own, so what the window case sees is the default handling.
plat::LResult windowProc(plat::NativeWindow* window, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    return plat::defWindowProc(window, msg, wParam, lParam);
}

TEST(HeadlessShipped, RunsWithoutTheTestControls)
{
    // A null hook leaves the backend to its own default, which the cases below then check one by
    // one.
    const headless::detail::Hooks& hooks = headless::detail::gHooks;
    EXPECT_EQ(hooks.failing, nullptr);
    EXPECT_EQ(hooks.fileDialog, nullptr);
    EXPECT_EQ(hooks.messageBox, nullptr);
    EXPECT_EQ(hooks.presented, nullptr);
}

TEST(HeadlessShipped, MessageBoxesGoToStandardErrorAndAnswerAsEscape)
{
    testing::internal::CaptureStderr();
    const int yesNoCancel = plat::messageBox(nullptr, "Save the map?", "Brisoka", plat::kMbYesNoCancel);
    const int yesNo = plat::messageBox(nullptr, "Replace it?", "Export", plat::kMbYesNo | plat::kMbIconWarning);
    const int ok = plat::messageBox(nullptr, "No such file", "Map Load Error", plat::kMbOk | plat::kMbIconError);
    // One comparison covers the three boxes, so it fixes the form "title: text", the line end
    // after each box and the order of the calls.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Brisoka: Save the map?\nExport: Replace it?\nMap Load Error: No such file\n");
    EXPECT_EQ(yesNoCancel, plat::kIdCancel);
    EXPECT_EQ(yesNo, plat::kIdNo);
    EXPECT_EQ(ok, plat::kIdOk);
}

TEST(HeadlessShipped, FileDialogsAreCancelled)
{
    // The buffer starts with a name in it, so the last check can tell a cancelled dialog that
    // leaves the caller's text alone from one that clears it.
    char file[64] = "start.map";
    plat::FileDialog dialog{nullptr, "Maps\0*.map\0", 1, file, sizeof file, ".", "Open", 0, "map"};
    EXPECT_FALSE(plat::getOpenFileName(dialog));
    dialog.flags = plat::kDlgOverwritePrompt;
    EXPECT_FALSE(plat::getSaveFileName(dialog));
    EXPECT_STREQ(file, "start.map");
}

TEST(HeadlessShipped, WindowsGetTheirSizeAndWaitingReturnsAtOnce)
{
    const plat::WindowClass cls{0, windowProc, plat::getModuleInstance(), nullptr, "ShippedWindow"};
    ASSERT_TRUE(plat::registerClass(cls));
    plat::NativeWindow* window = plat::createWindow(0, "ShippedWindow", "Shipped", plat::kStylePopup, 0, 0, 320, 200,
                                                    plat::getModuleInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    plat::Box client{};
    ASSERT_TRUE(plat::getClientRect(window, client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    // False means no message is waiting, so creating the window has left nothing in the queue
    // either.
    EXPECT_FALSE(plat::waitMessage(1000000));
    plat::DeviceContext* dc = plat::createMemoryDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(plat::deleteDC(dc));
    EXPECT_TRUE(plat::destroyWindow(window));
}

}  // namespace
