// bkmtool: maps without a display. The command line; the work is in
// commands.cpp.
#include "brisoka_version.h"
#include "commands.h"
#include "gitcommands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

const char kVersion[] = "bkmtool " BRISOKA_VERSION " (map file version 1)";
const char kEditorTileset[] = "tiles/worldtile.png";

const char kFooter[] = "Exit status: 0 done, 1 a bad input or a failed write (each reported as\n"
                       "\"bkmtool: FILE: reason\"; with several inputs the others are still done),\n"
                       "2 wrong usage. diff and merge exit as diff does: 0 the same (merged\n"
                       "cleanly), 1 different (conflicts), 2 trouble. Every output is replaced in\n"
                       "one step, never half written; an input is never written over.";

struct UsageError {
    std::string message;
};

int defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

// "C0,R0,C1,R1" inside the map, right and bottom exclusive.
Rect parseCells(const std::string& text)
{
    int32_t values[4];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &values[0], &values[1], &values[2], &values[3], &tail) != 4)
        throw UsageError{"--cells wants C0,R0,C1,R1 (four whole numbers), not \"" + text + "\""};
    const Rect cells(values[0], values[1], values[2], values[3]);
    if (cells.left < 0 || cells.top < 0 || cells.right > MAPCOLUMNS || cells.bottom > MAPROWS
        || cells.left >= cells.right || cells.top >= cells.bottom)
        throw UsageError{"--cells " + text + " is not a rectangle of cells inside the map (columns 0 to "
                         + std::to_string(MAPCOLUMNS) + ", rows 0 to " + std::to_string(MAPROWS)
                         + ", right and bottom exclusive)"};
    return cells;
}

void checkOutputs(const std::vector<std::string>& inputs, const Outputs& outputs, bool fileNeeded)
{
    if (!outputs.file.empty() && !outputs.folder.empty())
        throw UsageError{"give -o or -d, not both"};
    if (inputs.size() > 1 && outputs.folder.empty())
        throw UsageError{"several inputs need -d OUTDIR"};
    if (fileNeeded && outputs.file.empty() && outputs.folder.empty())
        throw UsageError{"give -o OUT or -d OUTDIR"};
}

MapFormat knownFormat(const std::string& path)
{
    const MapFormat format = formatOf(path);
    if (format == MapFormat::Unknown)
        throw UsageError{"cannot tell the format of " + path + " (use .bkm, .tmx, .json or .csv)"};
    return format;
}

// Triples of BASE OURS THEIRS and where each merge goes.
std::vector<MergeJob> mergeJobs(const std::vector<std::string>& maps, const Outputs& outputs)
{
    if (!outputs.file.empty() && !outputs.folder.empty())
        throw UsageError{"give -o or -d, not both"};
    if (maps.size() % 3 != 0)
        throw UsageError{"merge wants BASE OURS THEIRS (triples of maps), not " + std::to_string(maps.size())
                         + " maps"};
    if (maps.size() > 3 && outputs.folder.empty())
        throw UsageError{"several triples need -d OUTDIR"};
    if (outputs.file.empty() && outputs.folder.empty())
        throw UsageError{"give -o OUT or -d OUTDIR"};
    std::vector<MergeJob> jobs;
    for (size_t i = 0; i < maps.size(); i += 3) {
        MergeJob job{maps[i], maps[i + 1], maps[i + 2], outputs.file};
        if (!outputs.folder.empty())
            job.output = (std::filesystem::path(outputs.folder) / std::filesystem::path(job.ours).filename()).string();
        if (!mergeOutputFormatKnown(job.output))
            throw UsageError{"merge writes a map file or a .csv, not " + job.output + " (convert the merge)"};
        jobs.push_back(job);
    }
    return jobs;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Maps of Brisoka Level Ed without a display: their header and cells, the text\n"
                 "export, a picture of the canvas, and conversion to and from Tiled's formats.",
                 "bkmtool"};
    app.set_version_flag("--version", kVersion);
    app.footer(kFooter);
    app.require_subcommand(1);

    std::string infoMap, infoTileset;
    CLI::App* info = app.add_subcommand("info", "The header, the count of cells per tile number and, with -t, "
                                                "the cells naming no tile of that tileset.");
    info->add_option("map", infoMap, "MAP.bkm")->required();
    info->add_option("-t,--tileset", infoTileset, "TILESET.png to check the cells against");

    std::vector<std::string> exportMaps;
    Outputs exportOut;
    int exportThreads = defaultThreads();
    CLI::App* exporter = app.add_subcommand("export", "The text the editor's Ctrl+E writes, byte for byte.");
    exporter->add_option("maps", exportMaps, "MAP.bkm ...")->required();
    exporter->add_option("-o,--output", exportOut.file, "OUT.txt, or - for standard output (the default)");
    exporter->add_option("-d,--dir", exportOut.folder, "OUTDIR for each input's NAME.txt");
    exporter->add_option("-j,--jobs", exportThreads, "inputs done at once (default: one per core)")
        ->check(CLI::PositiveNumber);

    std::vector<std::string> renderMaps;
    Outputs renderOut;
    RenderOptions render;
    render.tileset = kEditorTileset;
    std::string renderCells;
    int renderThreads = defaultThreads();
    CLI::App* renderer = app.add_subcommand(
        "render",
        "The canvas as the editor shows it after a load, as an 8-bit RGBA PNG (alpha as the canvas holds it).");
    renderer->add_option("maps", renderMaps, "MAP.bkm ...")->required();
    renderer->add_option("-t,--tileset", render.tileset, "TILESET.png (default: the editor's tiles/worldtile.png)");
    renderer->add_option("-o,--output", renderOut.file, "OUT.png, or - for standard output");
    renderer->add_option("-d,--dir", renderOut.folder, "OUTDIR for each input's NAME.png");
    renderer->add_option("--cells", renderCells, "C0,R0,C1,R1: only these cells (right and bottom exclusive)");
    renderer->add_option("--scale", render.scale, "S, 0 < S <= 1: an area-averaged thumbnail")
        ->check(CLI::Validator(
            [](std::string& text) {
                double value = 0;
                char tail = 0;
                if (std::sscanf(text.c_str(), "%lf%c", &value, &tail) != 1 || !(value > 0.0 && value <= 1.0))
                    return std::string("must be a number above 0 and at most 1");
                return std::string();
            },
            "0<S<=1"));
    renderer->add_option("-j,--jobs", renderThreads, "inputs done at once (default: one per core)")
        ->check(CLI::PositiveNumber);

    std::vector<std::string> convertFiles;
    Outputs convertOut;
    std::string convertTo;
    std::string convertTileset = kEditorTileset;
    int convertThreads = defaultThreads();
    CLI::App* converter = app.add_subcommand(
        "convert", "IN OUT, or IN ... -d OUTDIR --to FORMAT: between .bkm and Tiled's .tmx and .json, or .csv "
                   "(81 lines of 64 numbers); formats from the extensions.");
    converter->add_option("files", convertFiles, "IN OUT, or the inputs with -d")->required();
    converter->add_option("-d,--dir", convertOut.folder, "OUTDIR for each input's NAME.FORMAT");
    converter->add_option("--to", convertTo, "FORMAT of the outputs with -d")
        ->check(CLI::IsMember({"bkm", "tmx", "json", "csv"}));
    converter->add_option("-t,--tileset", convertTileset,
                          "TILESET.png a .tmx or .json refers to (default: the editor's tiles/worldtile.png)");
    converter->add_option("-j,--jobs", convertThreads, "inputs done at once (default: one per core)")
        ->check(CLI::PositiveNumber);

    std::string diffA, diffB;
    CLI::App* differ = app.add_subcommand(
        "diff", "The cells that differ between two maps of any format (\"COLUMN,ROW: A -> B\") and their count; "
                "exit 0 the same, 1 different, 2 trouble, as diff's.");
    differ->add_option("a", diffA, "MAP A")->required();
    differ->add_option("b", diffB, "MAP B")->required();

    std::string textconvMap;
    CLI::App* textconv = app.add_subcommand(
        "textconv", "The map as text, a line per row (\"row 40:\" and its 64 numbers), for git diff's textconv.");
    textconv->add_option("map", textconvMap, "MAP")->required();

    std::vector<std::string> mergeMaps;
    Outputs mergeOut;
    int32_t conflictTile = 0;
    int mergeThreads = defaultThreads();
    CLI::App* merger = app.add_subcommand(
        "merge", "BASE OURS THEIRS -o OUT: the cell by cell merge of two maps changed from BASE; a cell changed "
                 "on both sides differently is a conflict, listed; exit 0 clean, 1 conflicts, 2 trouble. As git's "
                 "merge driver: merge %O %A %B -o %A. Writes .csv for a .csv OUT, otherwise a map file.");
    merger->add_option("maps", mergeMaps, "BASE OURS THEIRS, or several such triples with -d")->required();
    merger->add_option("-o,--output", mergeOut.file, "OUT, the merged map (may be OURS)");
    merger->add_option("-d,--dir", mergeOut.folder, "OUTDIR for each triple's merge, named as its OURS");
    CLI::Option* conflictOption =
        merger->add_option("--conflict", conflictTile, "N: the tile of a cell in conflict (default: ours)");
    merger->add_option("-j,--jobs", mergeThreads, "triples merged at once (default: one per core)")
        ->check(CLI::PositiveNumber);

    try {
        const std::vector<CLI::App*> known = app.get_subcommands({});
        if (argc > 1 && argv[1][0] != '-'
            && std::none_of(known.begin(), known.end(), [&](CLI::App* sub) { return sub->get_name() == argv[1]; }))
            throw UsageError{std::string("unknown subcommand \"") + argv[1]
                             + "\" (info, export, render, convert, diff, textconv or merge)"};
        app.parse(argc, argv);
        if (info->parsed())
            return runInfo(infoMap, infoTileset);
        if (exporter->parsed()) {
            checkOutputs(exportMaps, exportOut, false);
            return runExport(exportMaps, exportOut, exportThreads);
        }
        if (renderer->parsed()) {
            checkOutputs(renderMaps, renderOut, true);
            render.cells = renderCells.empty() ? Rect(0, 0, MAPCOLUMNS, MAPROWS) : parseCells(renderCells);
            return runRender(renderMaps, render, renderOut, renderThreads);
        }
        if (differ->parsed())
            return runDiff(diffA, diffB);
        if (textconv->parsed())
            return runTextconv(textconvMap);
        if (merger->parsed()) {
            const std::optional<int32_t> conflict =
                conflictOption->count() > 0 ? std::optional<int32_t>(conflictTile) : std::nullopt;
            return runMerge(mergeJobs(mergeMaps, mergeOut), mergeOut.folder, conflict, mergeThreads);
        }
        MapFormat folderFormat = MapFormat::Unknown;
        if (convertOut.folder.empty()) {
            if (convertFiles.size() != 2)
                throw UsageError{"convert wants IN OUT, or the inputs with -d OUTDIR --to FORMAT"};
            if (!convertTo.empty())
                throw UsageError{"--to goes with -d; without it OUT's extension gives the format"};
            convertOut.file = convertFiles.back();
            convertFiles.pop_back();
            knownFormat(convertOut.file);
        } else {
            if (convertTo.empty())
                throw UsageError{"-d needs --to FORMAT (bkm, tmx, json or csv)"};
            folderFormat = knownFormat("x." + convertTo);
        }
        for (const std::string& input : convertFiles)
            knownFormat(input);
        return runConvert(convertFiles, convertOut, folderFormat, convertTileset, convertThreads);
    } catch (const CLI::Success& done) {
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "bkmtool: %s\nRun 'bkmtool --help' for more.\n", error.what());
        return kExitUsage;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "bkmtool: %s\nRun 'bkmtool --help' for more.\n", error.message.c_str());
        return kExitUsage;
    }
}
