// bkmtool diff, textconv and merge run as git and a user run them: what
// they print, their exit codes, the merged files, and each refusal with its
// message and nothing written.
#include "bkmtool_fixtures.h"
#include "bkmtool_run.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace bkmtest;
using edtest::folderEntries;
using edtest::readBytes;
using edtest::writeBytes;

namespace fs = std::filesystem;

namespace {

// The base the sides change: its cell (1, 2) is 4, (3, 0) is 5.
int32_t baseCell(int32_t column, int32_t row)
{
    // Two cells have literal values so that expected output such as "1,2: 4 -> 17" can be written
    // out by hand. For other cells the tests build the expected text from this function's result.
    return column == 1 && row == 2 ? 4 : column == 3 && row == 0 ? 5 : sampleCell(column, row);
}

// One cell to overwrite, column before row, in the same order as bkmtool prints a cell: {30, 5, 9}
// sets the cell printed as "30,5" to tile 9.
struct Paint {
    int32_t column, row, tile;
};

// Starts from baseCell on each call, so paint lists never add up across calls and painted({}) is
// the plain base. The paints are applied in list order; if a cell were named twice, the last one
// would stay.
MapCells painted(const std::vector<Paint>& paints)
{
    MapCells cells = cellsOf(baseCell);
    for (const Paint& p : paints)
        cells[cellIndex(p.column, p.row)] = p.tile;
    return cells;
}

// Writes the cells in the binary map form that readMap decodes, so a map written and read back can
// be compared cell by cell.
void writeMap(const std::string& path, const MapCells& cells)
{
    writeBytes(path, encodeMapFile(cells));
}

// Writes the same cells as a CSV grid. The extension is up to the caller: a later test uses a name
// without one, to have the format told from the content.
void writeCsv(const std::string& path, const MapCells& cells)
{
    const std::string text = csvText(cells);
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Reports an undecodable file as a non-fatal failure, because a function that returns a value
// cannot use the ASSERT macros. The test goes on with whatever cells the decoding left, so a
// comparison after it may fail as well.
MapCells readMap(const std::string& path)
{
    const std::vector<uint8_t> bytes = readBytes(path);
    MapCells cells{};
    if (!decodeMapFile(bytes.data(), bytes.size(), cells))
        ADD_FAILURE() << path << " is not a map file";
    return cells;
}

// Puts the arguments on one line for failure messages, to show which row of a table failed. Each
// argument is followed by a space, the last one too.
std::string joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args)
        line += arg + " ";
    return line;
}

// The tests name their files by relative paths such as maps/base.bkm, so each one first has to
// enter the data folder. The exact folder listings checked below also depend on that folder
// holding no other files in maps at the start.
class BkmtoolGitCli : public ::testing::Test {
protected:
    void SetUp() override { edtest::enterDataDir(); }
};

}  // namespace

TEST_F(BkmtoolGitCli, HelpNamesTheSubcommandsAndTheirOptions)
{
    // The top-level help goes to standard output with exit 0; it has to name the subcommands,
    // while their options are looked for in each subcommand's own help.
    const Outcome help = bkmtool({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"diff", "textconv", "merge"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    struct Case {
        const char* subcommand;
        // Phrases that may stand anywhere in the help text. The last one for merge is the line a
        // user gives git as a merge driver: git puts the ancestor for %O, ours for %A and theirs
        // for %B, and reads the result back from %A, which is why the output is %A too.
        std::vector<const char*> mentions;
    } cases[] = {{"diff", {"exit 0 the same, 1 different, 2 trouble"}},
                 {"textconv", {"a line per row"}},
                 {"merge", {"--output", "--dir", "--conflict", "--jobs", "merge %O %A %B -o %A"}}};
    for (const Case& c : cases) {
        const Outcome sub = bkmtool({c.subcommand, "--help"});
        EXPECT_EQ(sub.code, 0) << c.subcommand;
        for (const char* word : c.mentions)
            EXPECT_NE(sub.out.find(word), std::string::npos) << c.subcommand << ": " << word << "\n" << sub.out;
    }
}

TEST_F(BkmtoolGitCli, DiffListsTheChangedCellsAndExitsAsDiffDoes)
{
    writeMap("maps/base.bkm", painted({}));
    writeMap("maps/copy.bkm", painted({}));
    writeCsv("maps/base.csv", painted({}));
    // Two changes in different rows: (40, 12) must be listed before (0, 80) although its column is
    // higher, since the list goes by row first.
    writeMap("maps/two.bkm", painted({{40, 12, 3}, {0, 80, -1}}));
    writeMap("maps/one.bkm", painted({{1, 2, 17}}));
    // The same cells under format version 2, which the reader has to refuse by its version and not
    // by its size.
    writeBytes("maps/old.bkm", edtest::mapFileBytes(baseCell, 2));
    // The base values of the two cells changed in two.bkm. They come from sampleCell, so they are
    // computed here instead of being written into the expected lines.
    const std::string b1 = std::to_string(baseCell(40, 12)), b2 = std::to_string(baseCell(0, 80));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
        // A non-empty text has to open standard error, and the rest of the message is free. An
        // empty one means that standard error must be empty too.
        const char* err;  // the start of the message, or empty
    } cases[] = {
        {{"maps/base.bkm", "maps/base.bkm"}, 0, "", ""},
        {{"maps/base.bkm", "maps/copy.bkm"}, 0, "", ""},
        {{"maps/base.bkm", "maps/base.csv"}, 0, "", ""},
        {{"maps/base.bkm", "maps/two.bkm"},
         1,
         "40,12: " + b1 + " -> 3\n0,80: " + b2 + " -> -1\n2 of 5184 cells differ\n",
         ""},
        {{"maps/two.bkm", "maps/base.csv"},
         1,
         "40,12: 3 -> " + b1 + "\n0,80: -1 -> " + b2 + "\n2 of 5184 cells differ\n",
         ""},
        {{"maps/base.bkm", "maps/one.bkm"}, 1, "1,2: 4 -> 17\n1 of 5184 cells differ\n", ""},
        {{"maps/base.bkm", "maps/missing.bkm"}, 2, "", "bkmtool: maps/missing.bkm: No such file or directory"},
        {{"maps/old.bkm", "maps/base.bkm"}, 2, "", "bkmtool: maps/old.bkm: version 2, expected 1"},
        {{"maps/base.bkm"}, 2, "", "bkmtool: b is required"},
        {{"maps/base.bkm", "maps/one.bkm", "maps/two.bkm"}, 2, "", "bkmtool: The following argument"},
    };
    // The exit codes follow diff: 0 for equal cells, 1 for differing ones, 2 for a failure.
    // Equality is that of the cells and not of the bytes, so a .bkm and a .csv of the same map
    // give 0. The total of 5184 is 64 columns by 81 rows.
    for (const Case& c : cases) {
        std::vector<std::string> args{"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = bkmtool(args);
        EXPECT_EQ(run.code, c.code) << joined(args) << run.err;
        EXPECT_EQ(run.out, c.out) << joined(args);
        if (*c.err) {
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << joined(args) << run.err;
        } else {
            EXPECT_EQ(run.err, "") << joined(args);
        }
    }
    // A full standard output is trouble, not a silent success.
    const Outcome full = bkmtool({"diff", "maps/base.bkm", "maps/two.bkm"}, "/dev/full");
    // Writing to /dev/full fails for lack of space. These two maps differ, so the code would be 1
    // had the output gone through; 2 shows that the failed write decides.
    EXPECT_EQ(full.code, 2);
    EXPECT_NE(full.err.find("bkmtool: standard output: "), std::string::npos) << full.err;
    // The listing is exact, so it also shows that none of the runs left a file beside the inputs.
    EXPECT_EQ(folderEntries("maps"),
              (std::vector<std::string>{"base.bkm", "base.csv", "copy.bkm", "old.bkm", "one.bkm", "two.bkm"}));
}

TEST_F(BkmtoolGitCli, TextconvPrintsARowPerLineOfAnyMapFormat)
{
    // A number of three digits fills its four places with one leading space, which makes its
    // position in the row easy to check.
    const MapCells cells = painted({{40, 12, 777}});
    writeMap("maps/a.bkm", cells);
    writeCsv("maps/a.csv", cells);
    // The same text from both formats; the painted cell where its column
    // puts it: after "row 12:", four places a column.
    const Outcome fromBkm = bkmtool({"textconv", "maps/a.bkm"});
    const Outcome fromCsv = bkmtool({"textconv", "maps/a.csv"});
    EXPECT_EQ(fromBkm.code, 0) << fromBkm.err;
    EXPECT_EQ(fromCsv.code, 0) << fromCsv.err;
    // Both error streams are checked at once: the joined text is empty only if each of them is.
    EXPECT_EQ(fromBkm.err + fromCsv.err, "");
    EXPECT_EQ(fromBkm.out, fromCsv.out);
    std::vector<std::string> lines;
    std::istringstream text(fromBkm.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Fatal on a mismatch, because the checks below index rows 12 and 80 directly.
    ASSERT_EQ(lines.size(), size_t(MAPROWS));
    // The prefix runs through column 40: 7 characters of label, 40 columns of 4, and 4 more for
    // the painted cell, 171 in all. The expected side is rebuilt from the cells and not from the
    // CSV or the other output, so an error common to both formats would show.
    EXPECT_EQ(
        lines[12].substr(0, 7 + 40 * 4 + 4), "row 12:" + [&] {
            std::string numbers;
            for (int32_t column = 0; column <= 40; ++column) {
                const std::string number = std::to_string(cells[cellIndex(column, 12)]);
                // Pads on the left to four places. The number may have at most four characters;
                // with more, the unsigned subtraction would wrap to a huge count.
                numbers += std::string(4 - number.size(), ' ') + number;
            }
            return numbers;
        }());
    // Column 40 starts at 7 + 160 = 167, so the four characters from there are a space and 777.
    EXPECT_EQ(lines[12].substr(7 + 40 * 4, 4), " 777");
    // Row 80 is the last of the 81 rows, and its label has no padding because the row number
    // already takes two places.
    EXPECT_EQ(lines[80].rfind("row 80: ", 0), 0u) << lines[80];
    struct Case {
        std::vector<std::string> args;
        std::string stdoutPath;
        // Unlike diff, textconv ends with 1 when a map cannot be read or the output cannot be
        // written; 2 is left for a wrong command line, here the missing map.
        int code;
        const char* says;
    } cases[] = {
        {{"textconv", "maps/missing.bkm"}, "", 1, "bkmtool: maps/missing.bkm: No such file or directory"},
        {{"textconv", "maps/a.bkm"}, "/dev/full", 1, "bkmtool: standard output: "},
        {{"textconv"}, "", 2, "bkmtool: map is required"},
    };
    for (const Case& c : cases) {
        const Outcome run = bkmtool(c.args, c.stdoutPath);
        EXPECT_EQ(run.code, c.code) << joined(c.args);
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << joined(c.args) << run.err;
        // With a path given, standard output went to that device and there is nothing to compare.
        // Otherwise a failed run must not have printed part of a map.
        if (c.stdoutPath.empty()) {
            EXPECT_EQ(run.out, "") << joined(c.args);
        }
    }
}

TEST_F(BkmtoolGitCli, MergeTakesEachSideAndKeepsOursOrTheGivenTileInAConflict)
{
    writeMap("maps/base.bkm", painted({}));
    // The base value at (30, 5) comes from sampleCell and is quoted in the conflict lines; the
    // value 4 at (1, 2) is fixed by baseCell and is written out.
    const std::string b = std::to_string(baseCell(30, 5));
    struct Case {
        const char* name;
        std::vector<Paint> ours, theirs;
        std::vector<std::string> options;
        // Lists differences from the base and not from ours, so a change made by ours alone has to
        // be repeated here. In a conflict it holds the tile expected in the file: ours by default,
        // or the one given with --conflict.
        std::vector<Paint> merged;  // the base with these cells
        int code;
        std::string out;
    } cases[] = {
        {"ours alone", {{30, 5, 9}}, {}, {}, {{30, 5, 9}}, 0, ""},
        {"theirs alone", {}, {{30, 5, 9}}, {}, {{30, 5, 9}}, 0, ""},
        {"different cells", {{30, 5, 9}}, {{1, 2, 8}, {63, 80, 7}}, {}, {{30, 5, 9}, {1, 2, 8}, {63, 80, 7}}, 0, ""},
        {"both the same", {{30, 5, 9}, {3, 0, 6}}, {{30, 5, 9}}, {}, {{30, 5, 9}, {3, 0, 6}}, 0, ""},
        {"a conflict, ours kept",
         {{30, 5, 9}, {1, 2, 11}},
         {{30, 5, 12}, {3, 0, 6}},
         {},
         {{30, 5, 9}, {1, 2, 11}, {3, 0, 6}},
         1,
         "30,5: ours 9, theirs 12 (base " + b + ")\n1 cell in conflict, written as ours\n"},
        {"conflicts set to --conflict",
         {{30, 5, 9}, {1, 2, 11}},
         {{30, 5, 12}, {1, 2, 13}, {3, 0, 6}},
         {"--conflict", "-1"},
         {{30, 5, -1}, {1, 2, -1}, {3, 0, 6}},
         1,
         "1,2: ours 11, theirs 13 (base 4)\n30,5: ours 9, theirs 12 (base " + b
             + ")\n2 cells in conflict, written as tile -1\n"},
    };
    for (const Case& c : cases) {
        // Both sides are written anew for each case, because the in-place run of the case before
        // has replaced ours.bkm with its merged map.
        writeMap("maps/ours.bkm", painted(c.ours));
        writeMap("maps/theirs.bkm", painted(c.theirs));
        // Into a file of its own, and over ours as git's merge driver does.
        for (const char* output : {"maps/out.bkm", "maps/ours.bkm"}) {
            // The order of the two outputs matters: out.bkm comes first while ours.bkm is still
            // the input as written, and the second run then writes over it. Both have to give the
            // same text, exit code and cells.
            std::vector<std::string> args{"merge", "maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", output};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const Outcome run = bkmtool(args);
            // A conflict gives exit 1 with the merged file still written, and its report goes to
            // standard output. Git takes a non-zero code from a merge driver as a conflict left to
            // resolve.
            EXPECT_EQ(run.code, c.code) << c.name << ": " << output << run.err;
            // Conflicts are listed by row, then column: in the last case 1,2 comes before 30,5
            // although the paints name them the other way round. The cell (3, 0), changed by
            // theirs alone, is merged without being listed.
            EXPECT_EQ(run.out, c.out) << c.name << ": " << output;
            EXPECT_EQ(run.err, "") << c.name << ": " << output;
            EXPECT_TRUE(readMap(output) == painted(c.merged)) << c.name << ": " << output;
        }
        // Only ours may be replaced, so theirs and the base are read back after both runs.
        EXPECT_TRUE(readMap("maps/theirs.bkm") == painted(c.theirs)) << c.name;
        EXPECT_TRUE(readMap("maps/base.bkm") == painted({})) << c.name;
    }
    // A .csv output is a CSV grid; the inputs may be in any format.
    writeCsv("maps/theirs.csv", painted({{2, 2, 21}}));
    // The loop left a merged map in ours.bkm, so it is replaced by one with a single change.
    writeMap("maps/ours.bkm", painted({{4, 4, 20}}));
    const Outcome csv = bkmtool({"merge", "maps/base.bkm", "maps/ours.bkm", "maps/theirs.csv", "-o", "maps/m.csv"});
    EXPECT_EQ(csv.code, 0) << csv.err;
    const std::vector<uint8_t> written = readBytes("maps/m.csv");
    // The whole text is compared, so the output has to be the same grid that csvText gives, with
    // the change from the .bkm and the one from the .csv both in it.
    EXPECT_EQ(std::string(written.begin(), written.end()), csvText(painted({{4, 4, 20}, {2, 2, 21}})));
}

TEST_F(BkmtoolGitCli, ManyTriplesMergeIntoAFolderAndEachOneIsReported)
{
    fs::create_directories("maps/a");
    fs::create_directories("maps/b");
    writeMap("maps/base.bkm", painted({}));
    writeMap("maps/a/ours.bkm", painted({{1, 1, 30}}));
    writeMap("maps/a/theirs.bkm", painted({{2, 2, 31}}));
    // In the second triple both sides change (1, 1), to 32 and 33, which makes a conflict. The
    // first triple changes two different cells and merges cleanly.
    writeMap("maps/b/mine.bkm", painted({{1, 1, 32}}));
    writeMap("maps/b/yours.bkm", painted({{1, 1, 33}}));
    const std::vector<std::string> twoTriples{
        "merge",         "maps/base.bkm",   "maps/a/ours.bkm", "maps/a/theirs.bkm",
        "maps/base.bkm", "maps/b/mine.bkm", "maps/b/yours.bkm"};
    // The report and the files must not depend on the number of jobs, so one job and two are held
    // to the same expectations.
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> args = twoTriples;
        // The folder merged does not exist yet at this point; the run has to create it.
        args.insert(args.end(), {"-d", "merged", "-j", jobs});
        const Outcome run = bkmtool(args);
        // One triple in conflict is enough for exit 1, even though the other merged cleanly.
        EXPECT_EQ(run.code, 1) << run.err;
        const std::string b = std::to_string(baseCell(1, 1));
        // With several triples each line starts with the output's path, which is the folder plus
        // the file name of that triple's ours map: maps/b/mine.bkm becomes merged/mine.bkm. The
        // clean triple prints nothing.
        EXPECT_EQ(run.out, "merged/mine.bkm: 1,1: ours 32, theirs 33 (base " + b
                               + ")\nmerged/mine.bkm: 1 cell in conflict, written as ours\n");
        EXPECT_TRUE(readMap("merged/ours.bkm") == painted({{1, 1, 30}, {2, 2, 31}}));
        EXPECT_TRUE(readMap("merged/mine.bkm") == painted({{1, 1, 32}}));
        // Without this the second pass could find the files of the first and succeed on them.
        fs::remove_all("merged");
    }
    // A bad triple is reported, exit 2, and the others are still merged.
    writeBytes("maps/b/yours.bkm", {1, 2, 3});
    std::vector<std::string> args = twoTriples;
    args.insert(args.end(), {"-d", "merged"});
    const Outcome bad = bkmtool(args);
    // A failed triple gives 2 and not the 1 of a conflict. The output stays empty because the
    // triple that is still merged has no conflict.
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err, "bkmtool: maps/b/yours.bkm: short header: 3 of 12 bytes\n");
    EXPECT_EQ(bad.out, "");
    // Only the good triple has left a file; the bad one must not leave an empty or partial
    // mine.bkm.
    EXPECT_EQ(folderEntries("merged"), std::vector<std::string>{"ours.bkm"});
    // Two triples whose ours share a name: the second is refused.
    fs::remove_all("merged");
    // This map has the same file name as maps/a/ours.bkm in another folder, so both triples would
    // be written to merged/ours.bkm.
    writeMap("maps/b/ours.bkm", painted({{6, 6, 35}}));
    const Outcome clash = bkmtool({"merge", "maps/base.bkm", "maps/a/ours.bkm", "maps/a/theirs.bkm", "maps/base.bkm",
                                   "maps/b/ours.bkm", "maps/a/theirs.bkm", "-d", "merged"});
    EXPECT_EQ(clash.code, 2);
    EXPECT_EQ(clash.err, "bkmtool: maps/b/ours.bkm: its output merged/ours.bkm is also that of maps/a/ours.bkm\n");
    // The file holds the result of the first triple, so the refused one has not written over it.
    EXPECT_TRUE(readMap("merged/ours.bkm") == painted({{1, 1, 30}, {2, 2, 31}}));
    // Removed so that the maps/b/ours.bkm checked at the end can only come from the merge that
    // follows.
    fs::remove("maps/b/ours.bkm");
    // In place: the folder of the ours maps.
    writeMap("maps/b/yours.bkm", painted({{5, 5, 34}}));
    // The output folder holds the first triple's own ours map, which may be replaced. The second
    // triple takes its ours from maps/a, so its result is a new file in maps/b.
    const Outcome inPlace = bkmtool({"merge", "maps/base.bkm", "maps/b/mine.bkm", "maps/b/yours.bkm", "maps/base.bkm",
                                     "maps/a/ours.bkm", "maps/a/theirs.bkm", "-d", "maps/b"});
    EXPECT_EQ(inPlace.code, 0) << inPlace.err;
    EXPECT_TRUE(readMap("maps/b/mine.bkm") == painted({{1, 1, 32}, {5, 5, 34}}));
    EXPECT_TRUE(readMap("maps/b/ours.bkm") == painted({{1, 1, 30}, {2, 2, 31}}));
}

TEST_F(BkmtoolGitCli, MergeRefusalsSayWhyAndWriteNothing)
{
    writeMap("maps/base.bkm", painted({}));
    writeMap("maps/ours.bkm", painted({{1, 1, 30}}));
    writeMap("maps/theirs.bkm", painted({{2, 2, 31}}));
    writeMap("maps/other.bkm", painted({{3, 3, 32}}));
    // A map needs 5184 cells of 4 bytes, 20736 in all; this one claims and carries fewer.
    writeBytes("maps/short.bkm", edtest::mapFileBytes(baseCell, 1, 20700));
    // The target of a symbolic link is resolved from the link's own folder, so "theirs.bkm" here
    // means maps/theirs.bkm.
    ASSERT_EQ(::symlink("theirs.bkm", "maps/link.bkm"), 0);
    // A hard link is a second name for the same file and has no target to follow, so comparing
    // resolved paths would not show that it is the base.
    ASSERT_EQ(::link("maps/base.bkm", "maps/hard.bkm"), 0);
    const std::vector<std::string> triple{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm"};
    struct Case {
        std::vector<std::string> args;
        int code;
        // Looked for anywhere in the message, since the wording before an option name such as
        // --conflict is not fixed here. The test checks separately that each message starts with
        // the program's name.
        const char* says;
    } cases[] = {
        {{"maps/base.bkm", "maps/missing.bkm", "maps/theirs.bkm", "-o", "out.bkm"},
         2,
         "bkmtool: maps/missing.bkm: No such file or directory"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/short.bkm", "-o", "out.bkm"},
         2,
         "bkmtool: maps/short.bkm: data size 20700, expected 20736"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "maps/base.bkm"},
         2,
         "bkmtool: maps/base.bkm: would write over its input maps/base.bkm"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "maps/theirs.bkm"},
         2,
         "bkmtool: maps/theirs.bkm: would write over its input maps/theirs.bkm"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "maps/link.bkm"},
         2,
         "bkmtool: maps/link.bkm: would write over its input maps/theirs.bkm"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "maps/hard.bkm"},
         2,
         "bkmtool: maps/hard.bkm: would write over its input maps/base.bkm"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "nofolder/out.bkm"},
         2,
         "bkmtool: nofolder/out.bkm: "},
        // With a folder: an output that another triple reads (the other
        // triple, merged in place, is still done).
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "maps/base.bkm", "maps/other.bkm", "maps/ours.bkm", "-d",
          "maps"},
         2,
         "bkmtool: maps/ours.bkm: would write over its input maps/ours.bkm"},
        {{"maps/base.bkm", "maps/ours.bkm"}, 2, "bkmtool: merge wants BASE OURS THEIRS (triples of maps), not 2 maps"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm"}, 2, "bkmtool: give -o OUT or -d OUTDIR"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "out.bkm", "-d", "out"},
         2,
         "bkmtool: give -o or -d, not both"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm",
          "-o", "out.bkm"},
         2,
         "bkmtool: several triples need -d OUTDIR"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "out.tmx"},
         2,
         "bkmtool: merge writes a map file or a .csv, not out.tmx"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "out.bkm", "--conflict", "ours"}, 2, "--conflict"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "out.bkm", "--conflict", "2147483648"},
         2,
         "--conflict"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "out.bkm", "-j", "0"}, 2, "--jobs"},
        {{"maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "-o", "-"}, 2, "give -o OUT, a file"},
        {{"-", "maps/ours.bkm", "-", "-o", "out.bkm"}, 2, "standard input (-) can be read only once"},
        {{"maps/base.bkm", "-", "maps/theirs.bkm", "-d", "out"}, 2, "standard input (-) has no name"},
    };
    // Kept to compare ours byte by byte at the end, which is stricter than comparing its decoded
    // cells.
    const std::vector<uint8_t> oursBytes = readBytes("maps/ours.bkm");
    // The files are not reset between rows, so a write by any refused run would remain and show in
    // the checks after the loop. Among the values tried, 2147483648 is one more than a 32-bit
    // signed tile number can hold.
    for (const Case& c : cases) {
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = bkmtool(args);
        EXPECT_EQ(run.code, c.code) << joined(args) << run.err;
        EXPECT_EQ(run.err.rfind("bkmtool: ", 0), 0u) << joined(args) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << joined(args) << run.err;
        EXPECT_EQ(run.out, "") << joined(args);
    }
    // No out.bkm, out or nofolder may have appeared beside the three folders that were there at
    // the start.
    EXPECT_EQ(folderEntries("."), (std::vector<std::string>{"images", "maps", "tiles"}));
    EXPECT_EQ(folderEntries("maps"), (std::vector<std::string>{"base.bkm", "hard.bkm", "link.bkm", "other.bkm",
                                                               "ours.bkm", "short.bkm", "theirs.bkm"}));
    // The contents of other.bkm are not compared, because the row with -d maps merges it in place
    // as its second triple.
    EXPECT_TRUE(readMap("maps/base.bkm") == painted({}));
    EXPECT_TRUE(readMap("maps/theirs.bkm") == painted({{2, 2, 31}}));
    EXPECT_EQ(readBytes("maps/ours.bkm"), oursBytes);
    // Writing a new file and renaming it over the link would leave a plain file under this name,
    // so the link itself is checked too.
    EXPECT_TRUE(fs::is_symlink("maps/link.bkm"));
}

TEST_F(BkmtoolGitCli, DiffTextconvAndMergeReadEveryFormatAndStandardInput)
{
    const MapCells base = painted({}), ours = painted({{1, 1, 30}}), theirs = painted({{2, 2, 31}});
    writeMap("maps/base.bkm", base);
    writeCsv("maps/ours.csv", ours);
    Tmx tmx;
    // The theirs map as a Tiled layer in CSV encoding; gidsOf turns the tile numbers into the ids
    // such a layer stores.
    tmx.layers = tmxCsvLayer("tiles", gidsOf(theirs));
    const std::string tmxText = tmx.text();
    writeBytes("maps/theirs.tmx", std::vector<uint8_t>(tmxText.begin(), tmxText.end()));
    // git's temporary files have no extension: told by their content.
    writeCsv("maps/ours_tmp", ours);
    const std::string csv = csvText(ours);

    // Standard input has no name to tell a format by, so the CSV has to be known from its content.
    // It stands for the second map, so the change reads from the base value to 30.
    const Outcome diff = bkmtool({"diff", "maps/base.bkm", "-"}, "", Input::pipe(csv));
    EXPECT_EQ(diff.code, 1) << diff.err;
    EXPECT_EQ(diff.out, "1,1: " + std::to_string(base[cellIndex(1, 1)]) + " -> 30\n1 of 5184 cells differ\n");
    const Outcome same = bkmtool({"diff", "maps/ours_tmp", "maps/ours.csv"});
    EXPECT_EQ(same.code, 0) << same.err;
    // One stream cannot supply two maps: the first read would leave nothing for the second, so
    // this is refused as trouble with exit 2.
    const Outcome twice = bkmtool({"diff", "-", "-"});
    EXPECT_EQ(twice.code, 2);
    EXPECT_NE(twice.err.find("standard input (-) can be read only once"), std::string::npos) << twice.err;

    const Outcome fromPipe = bkmtool({"textconv", "-"}, "", Input::pipe(csv));
    const Outcome fromTemp = bkmtool({"textconv", "maps/ours_tmp"});
    EXPECT_EQ(fromPipe.code, 0) << fromPipe.err;
    // The same CSV read from a pipe and from a file without an extension has to give the same
    // text.
    EXPECT_EQ(fromPipe.out, fromTemp.out);
    EXPECT_EQ(fromPipe.out.find("row 1: "), fromTemp.out.find("row 1: "));

    // OURS from standard input, THEIRS a Tiled map; a .bkm output.
    const Outcome merged =
        bkmtool({"merge", "maps/base.bkm", "-", "maps/theirs.tmx", "-o", "out.bkm"}, "", Input::pipe(csv));
    // Standard input can be OURS here because -o names the output; with -d the output takes its
    // name from OURS, and a stream has none.
    EXPECT_EQ(merged.code, 0) << merged.err;
    EXPECT_TRUE(readMap("out.bkm") == painted({{1, 1, 30}, {2, 2, 31}}));
    // The merge driver's case: OURS a CSV under a temporary name, merged in
    // place, stays a CSV.
    const Outcome inPlace =
        bkmtool({"merge", "maps/base.bkm", "maps/ours_tmp", "maps/theirs.tmx", "-o", "maps/ours_tmp"});
    EXPECT_EQ(inPlace.code, 0) << inPlace.err;
    const std::vector<uint8_t> text = readBytes("maps/ours_tmp");
    // The output name has no extension, so the format follows OURS. Writing a .bkm here would hand
    // git a binary file in place of the user's CSV.
    EXPECT_EQ(std::string(text.begin(), text.end()), csvText(painted({{1, 1, 30}, {2, 2, 31}})));
    // A Tiled OURS has no format merge writes under such a name.
    const Outcome tiled = bkmtool({"merge", "maps/base.bkm", "maps/theirs.tmx", "maps/ours.csv", "-o", "merged"});
    EXPECT_EQ(tiled.code, 2);
    EXPECT_NE(tiled.err.find("bkmtool: merged: OURS is a Tiled map"), std::string::npos) << tiled.err;
    // The refusal has to come before the output file is created.
    EXPECT_FALSE(fs::exists("merged"));
}

TEST_F(BkmtoolGitCli, AnOutputThatIsAHardLinkToAnotherTriplesInputIsRefused)
{
    writeMap("maps/base.bkm", painted({}));
    writeMap("maps/ours.bkm", painted({{1, 1, 30}}));
    writeMap("maps/theirs.bkm", painted({{2, 2, 31}}));
    fs::create_directories("out");
    fs::create_directories("side");
    writeMap("out/ours.bkm", painted({{3, 3, 32}}));
    // Makes out/ours.bkm and side/theirs.bkm two names of one file. The first triple's output is
    // therefore the second triple's THEIRS, though no path in the command shows it.
    ASSERT_EQ(::link("out/ours.bkm", "side/theirs.bkm"), 0);
    writeMap("side/mine.bkm", painted({{4, 4, 33}}));
    const Outcome run = bkmtool({"merge", "maps/base.bkm", "maps/ours.bkm", "maps/theirs.bkm", "maps/base.bkm",
                                 "side/mine.bkm", "side/theirs.bkm", "-d", "out"});
    // The first triple is refused, which decides the exit code even though the second one is
    // merged.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("bkmtool: out/ours.bkm: would write over its input side/theirs.bkm"), std::string::npos)
        << run.err;
    // The other triple is still merged; the linked file is as it was.
    EXPECT_TRUE(readMap("out/mine.bkm") == painted({{4, 4, 33}, {3, 3, 32}}));
    // Written in place, the first triple's result would have shown through this name as the
    // changes at (1, 1) and (2, 2).
    EXPECT_TRUE(readMap("side/theirs.bkm") == painted({{3, 3, 32}}));
}
