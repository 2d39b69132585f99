#include "gitcommands.h"

#include "commands.h"
#include "formats/bkmformat.h"
#include "formats/csvformat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

std::string cellName(int32_t column, int32_t row)
{
    return std::to_string(column) + "," + std::to_string(row);
}

// Buffered standard output shows a write error when flushed.
bool flushStandardOutput()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    report({"standard output", std::strerror(errno ? errno : EIO)});
    return false;
}

std::string conflictLines(const std::string& prefix, const std::vector<CellConflict>& conflicts,
                          std::optional<int32_t> conflictTile)
{
    std::string text;
    for (const CellConflict& c : conflicts)
        text += prefix + cellName(c.column, c.row) + ": ours " + std::to_string(c.ours) + ", theirs "
                + std::to_string(c.theirs) + " (base " + std::to_string(c.base) + ")\n";
    text += prefix + std::to_string(conflicts.size()) + (conflicts.size() == 1 ? " cell" : " cells")
            + " in conflict, written as "
            + (conflictTile ? "tile " + std::to_string(*conflictTile) : std::string("ours")) + "\n";
    return text;
}

// Where the jobs' files are, to refuse an output that another job reads
// (or that its own job reads as base or theirs). A file is named by its
// folder's canonical path, which the jobs mostly share, and its name; a
// file that is a link by its target's.
class JobInputs {
public:
    explicit JobInputs(const std::vector<MergeJob>& jobs)
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            for (const std::string* input : {&jobs[i].base, &jobs[i].ours, &jobs[i].theirs})
                mReaders[canonical(*input)].push_back({i, input == &jobs[i].ours});
    }

    // Whether job i's output is a file that some job reads, other than
    // its own ours.
    bool replacesAnInput(const std::vector<MergeJob>& jobs, size_t i)
    {
        const auto found = mReaders.find(canonical(jobs[i].output));
        if (found == mReaders.end())
            return false;
        for (const Reader& reader : found->second)
            if (reader.job != i || !reader.ours)
                return true;
        return false;
    }

private:
    struct Reader {
        size_t job;
        bool ours;
    };

    std::string canonical(const std::string& path)
    {
        std::error_code error;
        const fs::path name(path);
        if (fs::is_symlink(name, error))
            return fs::weakly_canonical(name, error).string();
        const fs::path parent = name.parent_path();
        auto folder = mFolders.find(parent.string());
        if (folder == mFolders.end()) {
            fs::path resolved = fs::weakly_canonical(parent.empty() ? fs::path(".") : parent, error);
            if (error)
                resolved = fs::absolute(parent, error).lexically_normal();
            folder = mFolders.emplace(parent.string(), resolved).first;
        }
        return (folder->second / name.filename()).string();
    }

    std::map<std::string, std::vector<Reader>> mReaders;
    std::map<std::string, fs::path> mFolders;
};

}  // namespace

std::vector<CellChange> diffCells(const MapCells& a, const MapCells& b)
{
    std::vector<CellChange> changes;
    for (int32_t row = 0; row < MAPROWS; ++row)
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const size_t i = cellIndex(column, row);
            if (a[i] != b[i])
                changes.push_back({column, row, a[i], b[i]});
        }
    return changes;
}

std::string textForm(const MapCells& cells)
{
    std::string text;
    text.reserve(size_t(MAPROWS) * (10 + size_t(MAPCOLUMNS) * 4));
    char number[16];
    for (int32_t row = 0; row < MAPROWS; ++row) {
        std::snprintf(number, sizeof number, "row %2d:", row);
        text += number;
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            std::snprintf(number, sizeof number, " %3d", cells[cellIndex(column, row)]);
            text += number;
        }
        text += '\n';
    }
    return text;
}

MapCells mergeCells(const MapCells& base, const MapCells& ours, const MapCells& theirs,
                    std::optional<int32_t> conflictTile, std::vector<CellConflict>& conflicts)
{
    MapCells merged;
    for (size_t i = 0; i < merged.size(); ++i) {
        if (ours[i] == theirs[i] || theirs[i] == base[i])
            merged[i] = ours[i];
        else if (ours[i] == base[i])
            merged[i] = theirs[i];
        else
            merged[i] = conflictTile.value_or(ours[i]);
    }
    conflicts.clear();
    for (int32_t row = 0; row < MAPROWS; ++row)
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const size_t i = cellIndex(column, row);
            if (ours[i] != theirs[i] && ours[i] != base[i] && theirs[i] != base[i])
                conflicts.push_back({column, row, base[i], ours[i], theirs[i]});
        }
    return merged;
}

bool mergeOutputFormatKnown(const std::string& output)
{
    const MapFormat format = formatOf(output);
    return format != MapFormat::Tmx && format != MapFormat::Json;
}

int runDiff(const std::string& a, const std::string& b)
{
    MapCells cellsA, cellsB;
    std::string reason;
    for (const auto& [path, cells] : {std::pair{&a, &cellsA}, std::pair{&b, &cellsB}}) {
        if (!readCells(*path, *cells, reason)) {
            report({*path, reason});
            return kExitTrouble;
        }
    }
    const std::vector<CellChange> changes = diffCells(cellsA, cellsB);
    for (const CellChange& change : changes)
        std::printf("%d,%d: %d -> %d\n", change.column, change.row, change.from, change.to);
    if (!changes.empty())
        std::printf("%zu of %d cells differ\n", changes.size(), kCellCount);
    if (!flushStandardOutput())
        return kExitTrouble;
    return changes.empty() ? kExitSame : kExitDifferent;
}

int runTextconv(const std::string& map)
{
    MapCells cells;
    std::string reason;
    if (!readCells(map, cells, reason)) {
        report({map, reason});
        return kExitFailed;
    }
    const std::string text = textForm(cells);
    Failure failure;
    if (!writeOutput("-", text.data(), text.size(), {}, failure, true)) {
        report(failure);
        return kExitFailed;
    }
    return kExitDone;
}

int runMerge(const std::vector<MergeJob>& jobs, const std::string& folder, std::optional<int32_t> conflictTile,
             int threads)
{
    if (!prepareFolder({"", folder}))
        return kExitTrouble;
    std::vector<std::string> names;
    std::vector<Failure> failures(jobs.size());
    std::map<std::string, size_t> outputs;
    JobInputs inputs(jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        names.push_back(jobs[i].output);
        if (!outputs.emplace(jobs[i].output, i).second)
            failures[i] = {jobs[i].ours,
                           "its output " + jobs[i].output + " is also that of " + jobs[outputs[jobs[i].output]].ours};
        else if (inputs.replacesAnInput(jobs, i))
            failures[i] = {jobs[i].output, "is an input; bkmtool never writes over its input"};
    }
    std::vector<std::string> reports(jobs.size());
    const int code = runAll(names, failures, threads, [&](size_t i, Failure& failure) {
        const MergeJob& job = jobs[i];
        MapCells base, ours, theirs;
        for (const auto& [path, cells] :
             {std::pair{&job.base, &base}, std::pair{&job.ours, &ours}, std::pair{&job.theirs, &theirs}}) {
            if (!readCells(*path, *cells, failure.reason)) {
                failure.file = *path;
                return false;
            }
        }
        std::vector<CellConflict> conflicts;
        const MapCells merged = mergeCells(base, ours, theirs, conflictTile, conflicts);
        const std::string bytes = formatOf(job.output) == MapFormat::Csv ? writeCsv(merged) : writeBkm(merged);
        if (!writeOutput(job.output, bytes.data(), bytes.size(), {job.base, job.theirs}, failure))
            return false;
        if (!conflicts.empty())
            reports[i] = conflictLines(jobs.size() > 1 ? job.output + ": " : "", conflicts, conflictTile);
        return true;
    });
    bool conflicted = false;
    for (const std::string& text : reports) {
        std::fputs(text.c_str(), stdout);
        conflicted = conflicted || !text.empty();
    }
    if (!flushStandardOutput() || code != kExitDone)
        return kExitTrouble;
    return conflicted ? kExitDifferent : kExitSame;
}
