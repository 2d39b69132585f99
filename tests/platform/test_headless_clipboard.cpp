// The headless clipboard's test controls: what another program places, a
// refused call, and the reset.
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <string>

// Drives the headless clipboard both as the program, through the plat calls, and as another
// program, through placeClipboard. Text set by the program is repaired on the way in, while placed
// bytes are kept raw and repaired only when read. The clipboard and the pending faults are shared
// state, so each test starts with a reset.
TEST(HeadlessClipboard, PlacedBytesAreHeldAsTheyAreAndReadRepaired)
{
    headless::reset();
    // The count of 5 includes the zero and leaves out the x.
    headless::placeClipboard(std::string("1,\xFF\n\0x", 5));
    EXPECT_EQ(headless::clipboard(), std::string("1,\xFF\n\0", 5)) << "held byte for byte";
    std::string read;
    ASSERT_TRUE(plat::getClipboardText(read));
    EXPECT_EQ(read, "1,\xEF\xBF\xBD\n") << "repaired, up to the first zero";
}

TEST(HeadlessClipboard, ASetTextIsWhatTheClipboardHolds)
{
    headless::reset();
    ASSERT_TRUE(plat::setClipboardText("4,5\n\xC3"));
    EXPECT_EQ(headless::clipboard(), "4,5\n\xEF\xBF\xBD");
}

TEST(HeadlessClipboard, ARepairedTextPastTheBoundIsRefused)
{
    // Each lone byte grows to three: within the bound as placed, past it read.
    headless::reset();
    // Half the bound in lone bytes repairs to one and a half times the bound.
    const std::string bytes(plat::kMaxClipboardText / 2, '\xFF');
    EXPECT_FALSE(plat::setClipboardText(bytes.c_str()));
    EXPECT_EQ(headless::clipboard(), "");
    headless::placeClipboard(bytes);
    std::string read = "stale";
    EXPECT_FALSE(plat::getClipboardText(read));
    EXPECT_EQ(read, "");
}

TEST(HeadlessClipboard, AFailedCallChangesNothingAndTheNextOneWorks)
{
    headless::reset();
    ASSERT_TRUE(plat::setClipboardText("kept"));

    headless::failNext(headless::Fault::SetClipboardText);
    EXPECT_FALSE(plat::setClipboardText("lost"));
    EXPECT_EQ(headless::clipboard(), "kept");
    EXPECT_TRUE(plat::setClipboardText("next"));

    // The count of 2 makes two reads fail before the third succeeds.
    headless::failNext(headless::Fault::GetClipboardText, 2);
    std::string read = "stale";
    EXPECT_FALSE(plat::getClipboardText(read));
    EXPECT_EQ(read, "");
    EXPECT_FALSE(plat::getClipboardText(read));
    ASSERT_TRUE(plat::getClipboardText(read));
    EXPECT_EQ(read, "next");
}

TEST(HeadlessClipboard, ResetEmptiesIt)
{
    headless::reset();
    headless::placeClipboard("left over");
    headless::reset();
    EXPECT_EQ(headless::clipboard(), "");
    std::string read = "stale";
    // An empty clipboard is a successful read of empty text, not a failure.
    ASSERT_TRUE(plat::getClipboardText(read));
    EXPECT_EQ(read, "");
}
