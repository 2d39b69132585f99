// The editor's present scale: the command line, and the choice between the
// option, BRISOKA_SCALE, the desktop and the screen's size.
#include "platform/headless/testing/headless_testing.h"
#include "scalechoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks how the editor's present scale, 1 or 2, is settled, in three layers. The first tests hand
// chooseScale every input as an argument, so they depend on neither the real environment nor a
// display. The parser test feeds argument lists to parseCommandLine, whose option value of 0 means
// that no scale was asked for. The last test calls editorScale, which gathers the same inputs
// itself, so the headless desktop and the process environment must be set up before each call.
constexpr ScreenSize kBig{2560, 1600};
constexpr ScreenSize kSmall{1920, 1080};
constexpr ScreenSize kExact{2056, 1568};
// Equal to kExact, so the fit is inclusive: a screen of 2056x1568 gives 2, while 2055x1568 or
// 2056x1567 gives 1.
constexpr ScreenSize kDoubled{2056, 1568};  // the window's outer size at scale 2

// Sets BRISOKA_SCALE, or takes it away for null.
void setScaleVariable(const char* value)
{
#ifdef _WIN32
    // On Windows an empty value removes the variable, so null and "" have the same effect here.
    _putenv_s("BRISOKA_SCALE", value ? value : "");
#else
    // The last argument of 1 lets setenv replace a value left by an earlier case.
    if (value)
        setenv("BRISOKA_SCALE", value, 1);
    else
        unsetenv("BRISOKA_SCALE");
#endif
}

}  // namespace

TEST(ScaleChoice, OptionThenEnvironmentThenDesktopAndOnlyWhereItFits)
{
    struct Case {
        // 0 stands for no option, which lets the environment and then the desktop decide.
        int32_t option;
        // Null is an unset variable and "" a set but empty one; both fall through to the desktop.
        const char* env;
        int32_t desktop;
        ScreenSize screen;
        int32_t scale;
        // True only where the option or the variable asked for something that was not granted; a
        // desktop scale that does not fit gives 1 without a warning.
        bool warned;
    } cases[] = {
        {0, nullptr, 1, kBig, 1, false},  // nothing asks: 1
        {2, nullptr, 1, kBig, 2, false},  // the option
        {1, "2", 2, kBig, 1, false},      // the option before the environment and the desktop
        {2, "1", 1, kBig, 2, false},
        {0, "2", 1, kBig, 2, false},                        // the environment
        {0, "1", 2, kBig, 1, false},                        // the environment before the desktop
        {0, "", 2, kBig, 2, false},                         // empty: not set
        {0, nullptr, 2, kBig, 2, false},                    // the desktop
        {0, nullptr, 3, kBig, 2, false},                    // a denser desktop still doubles
        {0, nullptr, 2, kExact, 2, false},                  // fits to the pixel
        {0, nullptr, 2, ScreenSize{2055, 1568}, 1, false},  // one pixel short: the desktop's wish quietly fails
        {0, nullptr, 2, ScreenSize{2056, 1567}, 1, false},
        {2, nullptr, 1, kSmall, 1, true},  // an asked-for scale that does not fit is told
        {0, "2", 1, kSmall, 1, true},
        {0, "3", 2, kBig, 1, true},  // refused values: a warning and 1, not the desktop's
        {0, "0", 1, kBig, 1, true},
        {0, "2x", 1, kBig, 1, true},
        {0, " 2", 1, kBig, 1, true},
        {0, "two", 1, kBig, 1, true},
        {0, "1.5", 1, kBig, 1, true},
    };
    for (const Case& c : cases) {
        const ScaleChoice choice = chooseScale(c.option, c.env, c.desktop, c.screen, kDoubled);
        const std::string label = "option " + std::to_string(c.option) + ", env " + (c.env ? c.env : "(unset)")
                                  + ", desktop " + std::to_string(c.desktop) + ", screen "
                                  + std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height);
        EXPECT_EQ(choice.scale, c.scale) << label;
        // Only the presence of a warning is compared here; the next test looks at its wording.
        EXPECT_EQ(!choice.warning.empty(), c.warned) << label << ": " << choice.warning;
    }
}

TEST(ScaleChoice, ARefusedEnvironmentValueIsNamedInTheWarning)
{
    const ScaleChoice choice = chooseScale(0, "3", 1, kBig, kDoubled);
    // The value is expected in quotes, just as it was given.
    EXPECT_NE(choice.warning.find("BRISOKA_SCALE='3'"), std::string::npos) << choice.warning;
    EXPECT_NE(choice.warning.find("1 or 2"), std::string::npos) << choice.warning;
}

TEST(ScaleChoice, TheCommandLineTakesScaleOneOrTwoTheMemoryAndOneMap)
{
    struct Case {
        std::vector<const char*> args;
        bool accepted;
        // This and the two columns after it count only in accepted rows; a refused row leaves the
        // parsed fields unchecked.
        int32_t option;
        const char* lastMapFile;
        const char* map;
    } cases[] = {
        {{}, true, 0, "", ""},
        {{"--scale", "2"}, true, 2, "", ""},
        {{"--scale", "1"}, true, 1, "", ""},
        {{"--scale"}, false, 0, "", ""},
        {{"--scale", "3"}, false, 0, "", ""},
        {{"--scale", "0"}, false, 0, "", ""},
        {{"--scale", "-1"}, false, 0, "", ""},
        {{"--scale", "2.0"}, false, 0, "", ""},
        {{"--scale", ""}, false, 0, "", ""},
        {{"--scale", "2", "--scale", "1"}, false, 0, "", ""},
        {{"--scale=2"}, false, 0, "", ""},
        {{"map.bkm"}, true, 0, "", "map.bkm"},
        {{"--scale", "2", "maps/a b.bkm"}, true, 2, "", "maps/a b.bkm"},
        {{"map.bkm", "--scale", "1"}, true, 1, "", "map.bkm"},
        {{"a.bkm", "b.bkm"}, false, 0, "", ""},
        {{""}, false, 0, "", ""},
        {{"-x.bkm"}, false, 0, "", ""},
        {{"--", "-x.bkm"}, true, 0, "", "-x.bkm"},
        {{"--", "--scale"}, true, 0, "", "--scale"},
        {{"--last-map", ".last-map"}, true, 0, ".last-map", ""},
        {{"--last-map", "/f/.last-map", "--scale", "2", "m.bkm"}, true, 2, "/f/.last-map", "m.bkm"},
        {{"--last-map"}, false, 0, "", ""},
        {{"--last-map", ""}, false, 0, "", ""},
        {{"--last-map", "a", "--last-map", "b"}, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The arguments proper start at index 1, after the program's name. No null pointer ends
        // the list, so the parser has to rely on the count.
        std::vector<const char*> argv{"mapeditor"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine line;
        // A value no row expects, so an accepted line without --scale passes only if the parser
        // itself writes 0.
        line.scale = -1;
        std::string error;
        const bool accepted = parseCommandLine(int(argv.size()), argv.data(), line, error);
        std::string label;
        for (const char* arg : c.args)
            label += std::string(" '") + arg + "'";
        EXPECT_EQ(accepted, c.accepted) << label;
        // The error text must be empty exactly when the line is accepted, so a refusal without a
        // message fails too.
        EXPECT_EQ(error.empty(), c.accepted) << label << ": " << error;
        if (accepted) {
            EXPECT_EQ(line.scale, c.option) << label;
            EXPECT_EQ(line.lastMapFile, c.lastMapFile) << label;
            EXPECT_EQ(line.map, c.map) << label;
        }
    }
}

// The whole choice on the headless desktop: its display is the work area and
// the editor's window has the headless frame.
TEST(ScaleChoice, TheEditorAsksTheDesktopAndTheScreen)
{
    struct Case {
        int32_t option;
        const char* env;
        int32_t desktop;
        uint32_t width, height;
        // The last row is 2055 wide, one pixel less than kDoubled, so the variable's 2 falls back
        // to 1 although the height of 1600 would do.
        int32_t scale;
    } cases[] = {
        {0, nullptr, 2, 2560, 1600, 2}, {0, nullptr, 2, 1920, 1080, 1}, {0, nullptr, 1, 2560, 1600, 1},
        {2, nullptr, 1, 2560, 1600, 2}, {0, "2", 1, 2560, 1600, 2},     {0, "2", 1, 2055, 1600, 1},
    };
    for (const Case& c : cases) {
        headless::reset();
        headless::setDesktopScale(c.desktop);
        headless::setDisplaySize(c.width, c.height);
        // A null here also clears what the previous case, or the shell that started the tests, had
        // set.
        setScaleVariable(c.env);
        EXPECT_EQ(editorScale(c.option), c.scale)
            << c.option << " " << (c.env ? c.env : "-") << " " << c.desktop << " " << c.width << "x" << c.height;
    }
    // The variable belongs to the whole process, so it is removed for the tests that run
    // afterwards. A failed EXPECT_EQ does not leave the function, so this line is still reached.
    setScaleVariable(nullptr);
}
