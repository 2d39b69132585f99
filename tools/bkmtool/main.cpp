// bkmtool: maps without a display. The command line; the work is in
// commands.cpp.
#include "brisoka_version.h"
#include "commands.h"
#include "gitcommands.h"
#include "platform/platform.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

const char kVersion[] = "bkmtool " BRISOKA_VERSION " (map file version 1)";
const char kEditorTileset[] = "tiles/worldtile.png";

const char kFooter[] = "Exit status: 0 done, 1 a bad input or a failed write (each reported as\n"
                       "\"bkmtool: FILE: reason\"; with several inputs the others are still done),\n"
                       "2 wrong usage. diff and merge exit as diff does: 0 the same (merged\n"
                       "cleanly), 1 different (conflicts), 2 trouble. Every output is replaced in\n"
                       "one step, never half written; an input is never written over.";

// Upper limit for --jobs and also for the processor count used without it.
constexpr int kMaxJobs = 1024;
// Both limits are inclusive and exact in binary, so "1/8" comes out as precisely 0.125 and passes.
constexpr double kMinScale = 0.125;
constexpr double kMaxScale = 8.0;

// Thrown by the helpers below and caught at the end of run, which prints the message and returns
// kExitUsage. It has no standard base class, so it must be thrown inside run's try block.
struct UsageError {
    std::string message;
};

// The options of every subcommand that reads maps.
struct MapArgs {
    // CLI11 keeps references to these fields, so a MapArgs must stay where it is until parsing is
    // over. Numbers are held as text and converted in options() and threads(), which lets them
    // give their own messages.
    std::string from;
    std::string empty;
    // Set by addMapOptions, and needed by options() to tell an absent --empty from a given one.
    CLI::Option* emptyOption = nullptr;
    std::string jobs;
    // Stays null where addMapOptions was called with many false (info, diff, textconv), so
    // threads() may be called only for the other subcommands.
    CLI::Option* jobsOption = nullptr;

    MapReadOptions options() const
    {
        MapReadOptions read;
        // formatOf judges a file name, so the format is dressed up as one: "tmj" is looked up as
        // "x.tmj". Without --from, read.from keeps its default.
        if (!from.empty())
            read.from = formatOf("x." + from);
        if (emptyOption->count() > 0) {
            long long value = 0;
            char tail = 0;
            // The extra %c catches anything after the number: "12a" converts two items instead of
            // one and is refused, as is an empty text. The smallest allowed value, -2147483648,
            // has 11 characters, and stopping at 12 keeps the text well within a long long before
            // the range is tested.
            if (empty.size() > 12 || std::sscanf(empty.c_str(), "%lld%c", &value, &tail) != 1 || value < INT32_MIN
                || value > INT32_MAX)
                throw UsageError{"--empty wants a tile number (a whole number of 32 bits, such as 0), not \"" + empty
                                 + "\""};
            read.empty = int32_t(value);
        }
        return read;
    }

    // --jobs, or the processors the process may run on.
    int threads() const
    {
        // The cap applies here too, so a machine with 2000 usable processors gets 1024 threads.
        if (jobsOption->count() == 0)
            return std::min(plat::usableProcessors(), kMaxJobs);
        int value = 0;
        char tail = 0;
        // Four characters are enough for 1024 and keep %d from overflowing. "8x" converts two
        // items and is refused, and so is "0".
        if (jobs.size() > 4 || std::sscanf(jobs.c_str(), "%d%c", &value, &tail) != 1 || value < 1 || value > kMaxJobs)
            throw UsageError{"--jobs must be a number from 1 to " + std::to_string(kMaxJobs)};
        return value;
    }
};

// Ties args to the subcommand, so it has to run before parsing, once for each MapArgs. Pass many
// as true for a subcommand that works through several inputs at once; only then does -j exist.
void addMapOptions(CLI::App* sub, MapArgs& args, bool many)
{
    sub->add_option("--from", args.from,
                    "FORMAT of the maps read: bkm, tmx, json (or tmj) or csv (default: the extension; "
                    "for a .bkm name and for - the content)")
        ->check(CLI::IsMember({"bkm", "tmx", "json", "tmj", "csv"}));
    // The Option is kept because its count, not the text, says whether --empty was given.
    args.emptyOption = sub->add_option("--empty", args.empty,
                                       "N: the tile an empty cell reads as (a CSV's -1, as Tiled's CSV export "
                                       "writes it, and a Tiled map's empty cell; --empty 0 for Tiled's CSV)");
    if (many)
        args.jobsOption =
            sub->add_option("-j,--jobs", args.jobs,
                            "N from 1 to 1024: inputs done at once (default: the processors bkmtool may run on)");
}

// "C0,R0,C1,R1" inside the map, right and bottom exclusive.
Rect parseCells(const std::string& text)
{
    int32_t values[4];
    char tail = 0;
    // Four conversions mean four numbers and nothing after them. "0,0,4,2,9" also fills tail with
    // the second comma's like, the one before 9, which makes five, and is refused.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &values[0], &values[1], &values[2], &values[3], &tail) != 4)
        throw UsageError{"--cells wants C0,R0,C1,R1 (four whole numbers), not \"" + text + "\""};
    const Rect cells(values[0], values[1], values[2], values[3]);
    // As right and bottom are exclusive, they may equal the map's size: "0,0,4,2" covers columns 0
    // to 3 and rows 0 and 1. Rectangles without a cell, such as "4,0,4,2", are refused.
    if (cells.left < 0 || cells.top < 0 || cells.right > MAPCOLUMNS || cells.bottom > MAPROWS
        || cells.left >= cells.right || cells.top >= cells.bottom)
        throw UsageError{"--cells " + text + " is not a rectangle of cells inside the map (columns 0 to "
                         + std::to_string(MAPCOLUMNS) + ", rows 0 to " + std::to_string(MAPROWS)
                         + ", right and bottom exclusive)"};
    return cells;
}

// A decimal number or a fraction ("1/8"), from 1/8 to 8.
double parseScale(const std::string& text)
{
    // The divisor stays 1 for a plain number, so both forms end in the same division: "1/3" gives
    // about 0.333, and "2" gives 2.
    double value = 0, divisor = 1;
    char tail = 0;
    const bool read = text.find('/') != std::string::npos
                          ? std::sscanf(text.c_str(), "%lf/%lf%c", &value, &divisor, &tail) == 2
                          : std::sscanf(text.c_str(), "%lf%c", &value, &tail) == 1;
    // The comparisons are negated on purpose: sscanf also reads "nan", for which every comparison
    // is false, so the negated form refuses it where value < kMinScale would let it by. The
    // divisor is tested first, so "3/0" is never divided.
    if (!read || !(divisor > 0) || !(value / divisor >= kMinScale && value / divisor <= kMaxScale))
        throw UsageError{"--scale must be a number from 1/8 to 8 (such as 0.25, 1/3 or 2), not \"" + text + "\""};
    return value / divisor;
}

// Rules for the inputs alone. They stand apart from checkOutputs because convert sorts out its own
// OUT and -d and needs just these.
void checkInputs(const std::vector<std::string>& inputs, const Outputs& outputs)
{
    const auto stdinCount = std::count(inputs.begin(), inputs.end(), "-");
    if (stdinCount > 1)
        throw UsageError{"standard input (-) can be read only once"};
    // Without -d the output's name does not come from the input, so a single - is fine there.
    if (stdinCount > 0 && !outputs.folder.empty())
        throw UsageError{"-d names each output after its input, and standard input (-) has no name; give -o"};
}

// fileNeeded is true for render, which must be told where its picture goes, and false for export,
// which falls back to standard output.
void checkOutputs(const std::vector<std::string>& inputs, const Outputs& outputs, bool fileNeeded)
{
    if (!outputs.file.empty() && !outputs.folder.empty())
        throw UsageError{"give -o or -d, not both"};
    if (inputs.size() > 1 && outputs.folder.empty())
        throw UsageError{"several inputs need -d OUTDIR"};
    if (fileNeeded && outputs.file.empty() && outputs.folder.empty())
        throw UsageError{"give -o OUT or -d OUTDIR"};
    checkInputs(inputs, outputs);
}

// Run calls this for the exception alone, so that a name of unknown format ends as a usage error
// before any file is opened.
MapFormat knownFormat(const std::string& path)
{
    const MapFormat format = formatOf(path);
    if (format == MapFormat::Unknown)
        throw UsageError{"cannot tell the format of " + path + " (use .bkm, .tmx, .json, .tmj or .csv, or --from)"};
    return format;
}

// Triples of BASE OURS THEIRS and where each merge goes.
std::vector<MergeJob> mergeJobs(const std::vector<std::string>& maps, const Outputs& outputs)
{
    if (!outputs.file.empty() && !outputs.folder.empty())
        throw UsageError{"give -o or -d, not both"};
    // From here on the size is a multiple of three, which the loop's maps[i + 2] depends on; seven
    // maps would run past the end.
    if (maps.size() % 3 != 0)
        throw UsageError{"merge wants BASE OURS THEIRS (triples of maps), not " + std::to_string(maps.size())
                         + " maps"};
    if (maps.size() > 3 && outputs.folder.empty())
        throw UsageError{"several triples need -d OUTDIR"};
    if (outputs.file.empty() && outputs.folder.empty())
        throw UsageError{"give -o OUT or -d OUTDIR"};
    if (outputs.file == "-")
        throw UsageError{"merge lists its conflicts on standard output; give -o OUT, a file"};
    // Counted over all triples together, since the jobs share one standard input.
    if (std::count(maps.begin(), maps.end(), "-") > 1)
        throw UsageError{"standard input (-) can be read only once"};
    std::vector<MergeJob> jobs;
    for (size_t i = 0; i < maps.size(); i += 3) {
        // The order follows MergeJob's fields: base, ours, theirs, output. With -d the last one is
        // empty here and is filled in next.
        MergeJob job{maps[i], maps[i + 1], maps[i + 2], outputs.file};
        if (!outputs.folder.empty()) {
            if (job.ours == "-")
                throw UsageError{"-d names each merge after its OURS, and standard input (-) has no name; give -o"};
            // Only the file name of OURS is kept: with -d out, maps/a.bkm goes to out/a.bkm. Two
            // triples whose OURS share a name thus get the same output, which runMerge refuses.
            job.output = (std::filesystem::path(outputs.folder) / std::filesystem::path(job.ours).filename()).string();
        }
        // A name without a known extension passes and is decided in runMerge, where the format of
        // OURS is known.
        if (!mergeOutputFormatKnown(job.output))
            throw UsageError{"merge writes a map file or a .csv, not " + job.output + " (convert the merge)"};
        jobs.push_back(job);
    }
    return jobs;
}

// Standard output is buffered: a write error shows when it is flushed
// (the help and the version); a failure already reported stands.
int flushedStandardOutput(int code)
{
    // The flush stands first in the condition so that it happens whatever code is. A status other
    // than kExitDone is returned as it is, so a reported failure or a "different" is not replaced.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && code == kExitDone) {
        std::fprintf(stderr, "bkmtool: standard output: %s\n", std::strerror(errno ? errno : EIO));
        return kExitFailed;
    }
    return code;
}

// Declares the options, parses, then hands over to the subcommand that was named. The variables
// the options are bound to live in this function because CLI11 writes into them during parse, and
// the helpers that may throw a UsageError run inside the try.
int run(int argc, char** argv)
{
    CLI::App app{"Maps of Brisoka Level Ed without a display: their header and cells, the text\n"
                 "export, a picture of the canvas, and conversion to and from Tiled's formats.\n"
                 "MAP is a .bkm, Tiled's .tmx, .json or .tmj, or a .csv; - reads it from standard input.",
                 "bkmtool"};
    app.set_version_flag("--version", kVersion);
    app.footer(kFooter);
    // Exactly one subcommand is required, so the chain of parsed() tests below can leave its last
    // case untested.
    app.require_subcommand(1);

    std::string infoMap, infoTileset;
    MapArgs infoArgs;
    CLI::App* info = app.add_subcommand("info", "The header, the count of cells per tile number and, with -t, "
                                                "the cells naming no tile of that tileset.");
    info->add_option("map", infoMap, "MAP, or - for standard input")->required();
    info->add_option("-t,--tileset", infoTileset, "TILESET.png to check the cells against");
    addMapOptions(info, infoArgs, false);

    std::vector<std::string> exportMaps;
    // With neither -o nor -d both fields stay empty, which checkOutputs accepts for export.
    Outputs exportOut;
    MapArgs exportArgs;
    CLI::App* exporter = app.add_subcommand("export", "The text the editor's Ctrl+E writes, byte for byte.");
    exporter->add_option("maps", exportMaps, "MAP ...")->required();
    exporter->add_option("-o,--output", exportOut.file, "OUT.txt, or - for standard output (the default)");
    exporter->add_option("-d,--dir", exportOut.folder, "OUTDIR for each input's NAME.txt");
    addMapOptions(exporter, exportArgs, true);

    std::vector<std::string> renderMaps;
    Outputs renderOut;
    RenderOptions render;
    // Set before the option is bound: CLI11 leaves the variable alone when -t is absent, so this
    // value is the default.
    render.tileset = kEditorTileset;
    // Kept as text, where empty means not given; they are converted after parsing.
    std::string renderCells, renderScale, renderFilter;
    MapArgs renderArgs;
    CLI::App* renderer = app.add_subcommand(
        "render",
        "The canvas as the editor shows it after a load, as an 8-bit RGBA PNG (alpha as the canvas holds it).");
    renderer->add_option("maps", renderMaps, "MAP ...")->required();
    renderer->add_option("-t,--tileset", render.tileset, "TILESET.png (default: the editor's tiles/worldtile.png)");
    renderer->add_option("-o,--output", renderOut.file, "OUT.png, or - for standard output");
    renderer->add_option("-d,--dir", renderOut.folder, "OUTDIR for each input's NAME.png");
    renderer->add_option("--cells", renderCells, "C0,R0,C1,R1: only these cells (right and bottom exclusive)");
    renderer->add_option("--scale", renderScale, "S from 1/8 to 8 (0.25, 1/3, 2, ...): the picture scaled by S");
    renderer
        ->add_option("--filter", renderFilter,
                     "box (each pixel the mean of the area it covers; the default below 1) or nearest "
                     "(the pixel under its centre; the default above 1)")
        ->check(CLI::IsMember({"box", "nearest"}));
    addMapOptions(renderer, renderArgs, true);

    std::vector<std::string> convertFiles;
    Outputs convertOut;
    std::string convertTo;
    std::string convertTileset = kEditorTileset;
    MapArgs convertArgs;
    CLI::App* converter = app.add_subcommand(
        "convert", "IN OUT, or IN ... -d OUTDIR --to FORMAT: between .bkm and Tiled's .tmx and .json (or .tmj), "
                   "or .csv (81 lines of 64 numbers); formats from the extensions.");
    // OUT cannot be told from the inputs while parsing, so all names land in one list and OUT is
    // taken off its end later.
    converter->add_option("files", convertFiles, "IN OUT, or the inputs with -d")->required();
    converter->add_option("-d,--dir", convertOut.folder, "OUTDIR for each input's NAME.FORMAT");
    converter->add_option("--to", convertTo, "FORMAT of the outputs with -d: bkm, tmx, json, tmj or csv")
        ->check(CLI::IsMember({"bkm", "tmx", "json", "tmj", "csv"}));
    converter->add_option("-t,--tileset", convertTileset,
                          "TILESET.png a .tmx or .json refers to (default: the editor's tiles/worldtile.png)");
    addMapOptions(converter, convertArgs, true);

    std::string diffA, diffB;
    MapArgs diffArgs;
    CLI::App* differ = app.add_subcommand(
        "diff", "The cells that differ between two maps of any format (\"COLUMN,ROW: A -> B\") and their count; "
                "exit 0 the same, 1 different, 2 trouble, as diff's.");
    differ->add_option("a", diffA, "MAP A, or - for standard input")->required();
    differ->add_option("b", diffB, "MAP B, or - for standard input")->required();
    addMapOptions(differ, diffArgs, false);

    std::string textconvMap;
    MapArgs textconvArgs;
    CLI::App* textconv = app.add_subcommand(
        "textconv", "The map as text, a line per row (\"row 40:\" and its 64 numbers), for git diff's textconv.");
    textconv->add_option("map", textconvMap, "MAP, or - for standard input")->required();
    addMapOptions(textconv, textconvArgs, false);

    std::vector<std::string> mergeMaps;
    Outputs mergeOut;
    // Bound as a number, so CLI11 itself converts it and refuses what does not fit, unlike the
    // --empty text. The 0 is not a default: conflictOption tells whether the value counts.
    int32_t conflictTile = 0;
    MapArgs mergeArgs;
    CLI::App* merger = app.add_subcommand(
        "merge", "BASE OURS THEIRS -o OUT: the cell by cell merge of two maps changed from BASE; a cell changed "
                 "on both sides differently is a conflict, listed; exit 0 clean, 1 conflicts, 2 trouble. As git's "
                 "merge driver: merge %O %A %B -o %A. Writes .csv for a .csv OUT, a map file for a .bkm, and "
                 "OURS' format for another name.");
    merger->add_option("maps", mergeMaps, "BASE OURS THEIRS (one may be -), or several such triples with -d")
        ->required();
    merger->add_option("-o,--output", mergeOut.file, "OUT, the merged map (may be OURS)");
    merger->add_option("-d,--dir", mergeOut.folder, "OUTDIR for each triple's merge, named as its OURS");
    CLI::Option* conflictOption =
        merger->add_option("--conflict", conflictTile, "N: the tile of a cell in conflict (default: ours)");
    addMapOptions(merger, mergeArgs, true);

    try {
        // An empty filter returns every subcommand added, parsed or not, which is why this works
        // before parse.
        const std::vector<CLI::App*> known = app.get_subcommands({});
        // Looked at ahead of CLI11 so that the message can list the valid names. An argument
        // starting with a dash is left to the parser, so --help and --version still work.
        if (argc > 1 && argv[1][0] != '-'
            && std::none_of(known.begin(), known.end(), [&](CLI::App* sub) { return sub->get_name() == argv[1]; }))
            throw UsageError{std::string("unknown subcommand \"") + argv[1]
                             + "\" (info, export, render, convert, diff, textconv or merge)"};
        app.parse(argc, argv);
        // options() is evaluated as an argument, so a bad --empty throws before runInfo starts.
        // The same holds for options() and threads() in the calls below.
        if (info->parsed())
            return runInfo(infoMap, infoArgs.options(), infoTileset);
        if (exporter->parsed()) {
            checkOutputs(exportMaps, exportOut, false);
            return runExport(exportMaps, exportArgs.options(), exportOut, exportArgs.threads());
        }
        if (renderer->parsed()) {
            checkOutputs(renderMaps, renderOut, true);
            // Without --cells the rectangle is the whole map, so runRender always gets a valid
            // one.
            render.cells = renderCells.empty() ? Rect(0, 0, MAPCOLUMNS, MAPROWS) : parseCells(renderCells);
            render.scale = renderScale.empty() ? 1.0 : parseScale(renderScale);
            // Without --filter, render.filter keeps the value RenderOptions gives it. CLI11 has
            // already refused names other than box and nearest, so the else can only be nearest.
            if (!renderFilter.empty())
                render.filter = renderFilter == "box" ? ScaleFilter::Box : ScaleFilter::Nearest;
            return runRender(renderMaps, renderArgs.options(), render, renderOut, renderArgs.threads());
        }
        if (differ->parsed()) {
            // diff has no list of inputs for checkInputs to count, so it tests for a second -
            // itself.
            if (diffA == "-" && diffB == "-")
                throw UsageError{"standard input (-) can be read only once"};
            return runDiff(diffA, diffB, diffArgs.options());
        }
        if (textconv->parsed())
            return runTextconv(textconvMap, textconvArgs.options());
        if (merger->parsed()) {
            // Depends on the option's count, not its value: --conflict 0 writes tile 0 in
            // conflicting cells, while no option at all keeps ours.
            const std::optional<int32_t> conflict =
                conflictOption->count() > 0 ? std::optional<int32_t>(conflictTile) : std::nullopt;
            // The folder is passed as well as the jobs, whose outputs already contain it, because
            // runMerge has to make it before writing.
            return runMerge(mergeJobs(mergeMaps, mergeOut), mergeOut.folder, mergeArgs.options(), conflict,
                            mergeArgs.threads());
        }
        // Only convert is left here. The extension stays empty unless -d is given, when each
        // output takes its format from --to instead of from OUT.
        std::string folderExtension;
        if (convertOut.folder.empty()) {
            // Exactly two names are needed, so after OUT is taken off one input remains.
            if (convertFiles.size() != 2)
                throw UsageError{"convert wants IN OUT, or the inputs with -d OUTDIR --to FORMAT"};
            if (!convertTo.empty())
                throw UsageError{"--to goes with -d; without it OUT's extension gives the format"};
            convertOut.file = convertFiles.back();
            convertFiles.pop_back();
            knownFormat(convertOut.file);
        } else {
            if (convertTo.empty())
                throw UsageError{"-d needs --to FORMAT (bkm, tmx, json, tmj or csv)"};
            folderExtension = "." + convertTo;
        }
        checkInputs(convertFiles, convertOut);
        // Standard input has no name to judge by, and --from overrules the extension, so both skip
        // this test. All other inputs are checked before the first is converted.
        for (const std::string& input : convertFiles)
            if (input != "-" && convertArgs.from.empty())
                knownFormat(input);
        return runConvert(convertFiles, convertArgs.options(), convertOut, folderExtension, convertTileset,
                          convertArgs.threads());
    } catch (const CLI::Success& done) {
        // Help and version requests arrive as CLI::Success; exit prints their text and gives 0.
        // Success derives from ParseError, so this handler has to stand before the next one.
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        // Printed here rather than through app.exit, which would return CLI11's own error numbers
        // instead of kExitUsage.
        std::fprintf(stderr, "bkmtool: %s\nRun 'bkmtool --help' for more.\n", error.what());
        return kExitUsage;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "bkmtool: %s\nRun 'bkmtool --help' for more.\n", error.message.c_str());
        return kExitUsage;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The flush runs after run has returned, so it also covers the help and version text printed
    // by app.exit.
    return flushedStandardOutput(run(argc, argv));
}
