// What every backend's file dialogs do with names and filters: pure rules,
// checked without a display.
#include "platform/common/dialogpaths.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using plat::detail::caselessPattern;
using plat::detail::copyChosenPath;
using plat::detail::handBackPath;
using plat::detail::parseFilter;
using plat::detail::resolveTypedName;
using plat::detail::withDefaultExtension;

namespace {

// Checks the path and filter helpers with plain strings and tables, building a minimal dialog
// where a helper needs one. The dialog borrows the caller's buffer, so copyChosenPath and
// handBackPath write straight into the test's local array, and that array must outlive the dialog.
// Only the test of the refusal message touches headless state, and it resets that first.
plat::FileDialog dialogWith(const char* defExt, char* buffer = nullptr, uint32_t size = 0)
{
    plat::FileDialog dialog{};
    dialog.defExt = defExt;
    dialog.file = buffer;
    dialog.maxFile = size;
    dialog.title = "Save Brisoka Map";
    return dialog;
}

}  // namespace

TEST(DialogPaths, DefaultExtensionGoesOnlyOnANameWithoutOne)
{
    // A leading dot counts as having an extension, so ".hidden" stays as it is. An empty and a
    // null default extension both add nothing.
    const struct {
        const char* defExt;
        const char* path;
        const char* expected;
    } cases[] = {
        {"bkm", "/maps/level", "/maps/level.bkm"},
        {"bkm", "/maps/level.bkm", "/maps/level.bkm"},
        {"bkm", "/maps/level.txt", "/maps/level.txt"},      // another extension stays
        {"bkm", "/maps.old/level", "/maps.old/level.bkm"},  // a dot in a folder is no extension
        {"bkm", "level", "level.bkm"},
        {"bkm", "/maps/.hidden", "/maps/.hidden"},
        {"", "/maps/level", "/maps/level"},
        {nullptr, "/maps/level", "/maps/level"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withDefaultExtension(dialogWith(c.defExt), c.path), c.expected) << c.path;
}

TEST(DialogPaths, APathThatDoesNotFitIsRefusedNotTruncated)
{
    char buffer[8];
    // Filled with non-zero bytes so that the terminator found afterwards must have been written by
    // the call.
    std::memset(buffer, 'x', sizeof buffer);
    plat::FileDialog dialog = dialogWith("bkm", buffer, sizeof buffer);
    EXPECT_TRUE(copyChosenPath(dialog, "/a/b.bk"));  // 7 bytes and the zero: fits exactly
    EXPECT_STREQ(buffer, "/a/b.bk");
    EXPECT_FALSE(copyChosenPath(dialog, "/a/b.bkm"));
    EXPECT_STREQ(buffer, "") << "an empty name, not a cut one";

    // With no buffer there is not even room for the empty name, so the call has to refuse without
    // writing.
    plat::FileDialog none = dialogWith("bkm", nullptr, 0);
    EXPECT_FALSE(copyChosenPath(none, "/a"));
}

TEST(DialogPaths, TheRefusalIsExplainedOnce)
{
    headless::reset();
    char buffer[4];
    plat::FileDialog dialog = dialogWith("bkm", buffer, sizeof buffer);
    // Three characters and the zero fill the four bytes. The default extension is not added here:
    // "/ab.bkm" would need eight.
    EXPECT_TRUE(handBackPath(dialog, "/ab"));
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_FALSE(handBackPath(dialog, "/abc"));
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    EXPECT_EQ(headless::messageBoxes()[0].text, "The chosen path is too long.");
    EXPECT_EQ(headless::messageBoxes()[0].caption, "Save Brisoka Map");
    EXPECT_EQ(headless::messageBoxes()[0].type, plat::kMbIconError);
}

TEST(DialogPaths, FilterPairsAndTheirPatterns)
{
    // The second pattern list is split at semicolons, trimmed of spaces and rid of empty pieces,
    // leaving two patterns. "Lonely name" is followed by an empty pattern string, which stops the
    // parse before "Never read".
    const char filter[] = "Maps\0*.bkm\0Pictures\0 *.png ; *.BMP;;\0Lonely name\0\0Never read\0*.x\0";
    const std::vector<plat::detail::FilterEntry> entries = parseFilter(filter);
    ASSERT_EQ(entries.size(), 2u) << "a name without patterns ends the list";
    EXPECT_EQ(entries[0].name, "Maps");
    EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.bkm"}));
    EXPECT_EQ(entries[1].name, "Pictures");
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.png", "*.BMP"}));
    EXPECT_TRUE(parseFilter(nullptr).empty());
    // An empty first name means an empty list.
    EXPECT_TRUE(parseFilter("\0").empty());
}

TEST(DialogPaths, PatternsMatchEitherCase)
{
    // Letters outside brackets become a pair of their own, while letters already inside a set are
    // doubled in place, so [ab] turns into [aAbB] and not into nested brackets. Digits, wildcards
    // and punctuation pass through.
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"*.bkm", "*.[bB][kK][mM]"},
        {"*.TXT", "*.[tT][xX][tT]"},
        {"map?_[ab].b1", "[mM][aA][pP]?_[aAbB].[bB]1"},
        {"*", "*"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(caselessPattern(c.pattern), c.expected) << c.pattern;
}

TEST(DialogPaths, TypedNamesBecomeAbsolutePaths)
{
    // The home folder is fixed at /home/ed. For "../../../../x" in /work the first step up reaches
    // the root and the other three stay there, giving /x. Doubled and trailing slashes vanish.
    const struct {
        const char* text;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"level.bkm", "/work/maps", "/work/maps/level.bkm"},
        {"/tmp/x.bkm", "/work/maps", "/tmp/x.bkm"},
        {"~", "/work/maps", "/home/ed"},
        {"~/maps/a.bkm", "/work/maps", "/home/ed/maps/a.bkm"},
        {"~other", "/work/maps", "/work/maps/~other"},  // another user's home is not looked up
        {"../up.bkm", "/work/maps", "/work/up.bkm"},
        {"./sub//a.bkm", "/work/maps/", "/work/maps/sub/a.bkm"},
        {"../../../../x", "/work", "/x"},  // never above the root
        {"sub/", "/work", "/work/sub"},
        {"a.bkm", "", ""},  // relative, with nothing to be relative to
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveTypedName(c.text, "/home/ed", c.folder), c.expected) << c.text << " in " << c.folder;
}
