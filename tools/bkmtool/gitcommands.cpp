/*
 * Compares, prints and merges maps cell by cell for use with git. The run functions read their
 * maps through readMap, hand the cells to the pure functions diffCells, textForm and mergeCells,
 * and turn the result into output and an exit status. Diff lines and conflict lists go to buffered
 * standard output, which is flushed before the status is settled, so that lost output counts as
 * trouble. The merge works in stages over many jobs, with results and failures kept in vectors by
 * job index; an empty failure reason marks a job that is still good.
 */
#include "gitcommands.h"

#include "commands.h"
#include "formats/bkmformat.h"
#include "formats/csvformat.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

std::string cellName(int32_t column, int32_t row)
{
    return std::to_string(column) + "," + std::to_string(row);
}

// Buffered standard output shows a write error when flushed.
bool flushStandardOutput()
{
    // ferror also catches a write that failed earlier, when the buffer filled up, after which the
    // last flush may well succeed.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    // With such an earlier failure errno may be 0 by now, and EIO then stands in so that the
    // message is not "Success".
    report({"standard output", std::strerror(errno ? errno : EIO)});
    return false;
}

// One line per conflict, such as "3,40: ours 5, theirs 7 (base 0)", then a line with their count
// and what was written in those cells. The prefix, empty for a single job, starts every line.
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
    // "row 40:" and the line break take 8 characters, inside the 10 allowed, and a number up to
    // three digits takes 4 with its space. Longer numbers just make the string grow.
    text.reserve(size_t(MAPROWS) * (10 + size_t(MAPCOLUMNS) * 4));
    // The longest text is a space and -2147483648, which with the closing null takes 13 of the 16
    // bytes.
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
        // With base 1: ours 2 and theirs 1 gives 2, ours 1 and theirs 5 gives 5, ours 4 and theirs
        // 4 gives 4. Ours 2 and theirs 3 fall through to the last branch, a conflict.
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
            // The exact case of the last branch above, so the two must change together. It has a
            // loop of its own to list the conflicts by row and column whatever order cellIndex
            // gives the cells.
            if (ours[i] != theirs[i] && ours[i] != base[i] && theirs[i] != base[i])
                conflicts.push_back({column, row, base[i], ours[i], theirs[i]});
        }
    return merged;
}

// An Unknown name passes too: it is no Tiled name, and mergeOutputFormat then settles the format
// by OURS.
bool mergeOutputFormatKnown(const std::string& output)
{
    const MapFormat format = formatOf(output);
    return format != MapFormat::Tmx && format != MapFormat::Json;
}

MapFormat mergeOutputFormat(const std::string& output, MapFormat ours)
{
    const MapFormat format = formatOf(output);
    if (format != MapFormat::Unknown)
        return mergeOutputFormatKnown(output) ? format : MapFormat::Unknown;
    return ours == MapFormat::Csv || ours == MapFormat::Bkm ? ours : MapFormat::Unknown;
}

int runDiff(const std::string& a, const std::string& b, const MapReadOptions& read)
{
    MapInput mapA, mapB;
    std::string reason;
    // Both maps are read before anything is printed, so an unreadable B leaves no partial list
    // behind.
    for (const auto& [path, map] : {std::pair{&a, &mapA}, std::pair{&b, &mapB}}) {
        if (!readMap(*path, read, *map, reason)) {
            report({map->name, reason});
            return kExitTrouble;
        }
    }
    const std::vector<CellChange> changes = diffCells(mapA.cells, mapB.cells);
    for (const CellChange& change : changes)
        std::printf("%d,%d: %d -> %d\n", change.column, change.row, change.from, change.to);
    if (!changes.empty())
        std::printf("%zu of %d cells differ\n", changes.size(), kCellCount);
    // Flushed before the status is chosen: a list that did not get out must end as trouble, not as
    // "different".
    if (!flushStandardOutput())
        return kExitTrouble;
    return changes.empty() ? kExitSame : kExitDifferent;
}

int runTextconv(const std::string& path, const MapReadOptions& read)
{
    MapInput map;
    std::string reason;
    if (!readMap(path, read, map, reason)) {
        report({map.name, reason});
        return kExitFailed;
    }
    Failure failure;
    if (!writeOutput("-", textForm(map.cells), failure, true)) {
        report(failure);
        return kExitFailed;
    }
    return kExitDone;
}

// In order: read and merge all jobs in memory, refuse clashing outputs, make the folder, write,
// flush the folders, report. Nothing may be written before all reading is done, as one job's
// output could be another's input.
int runMerge(const std::vector<MergeJob>& jobs, const std::string& folder, const MapReadOptions& read,
             std::optional<int32_t> conflictTile, int threads)
{
    struct Merged {
        MapCells cells{};
        MapFormat format = MapFormat::Unknown;
        std::vector<CellConflict> conflicts;
        std::vector<std::string> files[3];  // base's, ours' and theirs'
    };
    // Both vectors have their full size before the threads start, and each job touches only its
    // own index, so no lock is needed.
    std::vector<Failure> failures(jobs.size());
    std::vector<Merged> merged(jobs.size());
    forEachInput(jobs.size(), failures, threads, [&](size_t i, Failure& failure) {
        const MergeJob& job = jobs[i];
        MapInput maps[3];
        const std::string* paths[3] = {&job.base, &job.ours, &job.theirs};
        for (size_t side = 0; side < 3; ++side) {
            if (!readMap(*paths[side], read, maps[side], failure.reason)) {
                failure.file = maps[side].name;
                return false;
            }
            // Kept side by side, so a job that fails on a later side still has the files it did
            // read guarded against being written over.
            merged[i].files[side] = std::move(maps[side].files);
        }
        merged[i].format = mergeOutputFormat(job.output, maps[1].format);
        if (merged[i].format == MapFormat::Unknown) {
            failure = {job.output, "OURS is a Tiled map, and merge writes a map file or a CSV grid; name the "
                                   "output .bkm or .csv (and convert the merge)"};
            return false;
        }
        merged[i].cells = mergeCells(maps[0].cells, maps[1].cells, maps[2].cells, conflictTile, merged[i].conflicts);
        return true;
    });
    // Every file read, each job's own OURS (which its merge may replace)
    // by its index.
    InputFiles inputs;
    // size_t(-1) means no input is exempt, as when the job failed before OURS was read.
    std::vector<size_t> ownOurs(jobs.size(), size_t(-1));
    for (size_t i = 0; i < jobs.size(); ++i)
        for (size_t side = 0; side < 3; ++side)
            for (const std::string& file : merged[i].files[side]) {
                // Only the OURS map itself is exempt. Another file that reading it took in still
                // counts as an input.
                if (side == 1 && file == jobs[i].ours)
                    ownOurs[i] = inputs.size();
                inputs.add(file);
            }
    std::map<std::string, size_t> outputs;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string& output = jobs[i].output;
        // Claimed before the failure test, so even a failed job holds its output name. If jobs 0
        // and 2 both name out/a.bkm, job 2 fails and its message names the OURS of job 0.
        const auto taken = outputs.emplace(output, i);
        if (!failures[i].reason.empty())
            continue;
        if (!taken.second)
            failures[i] = {jobs[i].ours, "its output " + output + " is also that of " + jobs[taken.first->second].ours};
        else if (const std::string* input = inputs.find(output, ownOurs[i]))
            failures[i] = {output, "would write over its input " + *input};
    }
    if (!prepareFolder({"", folder}))
        return kExitTrouble;
    // Each output is flushed to the disk as it is written, each folder it
    // is renamed into once all are: a merge reported done lasts.
    std::vector<std::string> unsynced(jobs.size());
    forEachInput(jobs.size(), failures, threads, [&](size_t i, Failure& failure) {
        // Unknown was failed in the first stage and the Tiled formats are never chosen, so
        // whatever is not CSV here is a map file.
        const std::string bytes =
            merged[i].format == MapFormat::Csv ? writeCsv(merged[i].cells) : writeBkm(merged[i].cells);
        return writeOutput(jobs[i].output, bytes, failure, false, &unsynced[i]);
    });
    // Keyed by folder, so a hundred outputs in one folder cost a single flush.
    std::map<std::string, std::string> folderFailures;  // folder to flush, and why it failed
    for (size_t i = 0; i < jobs.size(); ++i)
        if (failures[i].reason.empty() && !unsynced[i].empty())
            folderFailures.emplace(unsynced[i], "");
    for (auto& [path, reason] : folderFailures)
        plat::syncFolder(path.c_str(), reason);
    // The output is in place by now, but the job still counts as failed, since its new name might
    // not outlast a crash.
    for (size_t i = 0; i < jobs.size(); ++i)
        if (failures[i].reason.empty() && !unsynced[i].empty() && !folderFailures[unsynced[i]].empty())
            failures[i] = {jobs[i].output, "written, but its folder " + unsynced[i]
                                               + " could not be flushed to the disk: " + folderFailures[unsynced[i]]};
    bool conflicted = false;
    // Walks the jobs by index, so the lists come out in the order given, whichever thread finished
    // first. Failed jobs are left out, as their lines would speak of cells not written.
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!failures[i].reason.empty() || merged[i].conflicts.empty())
            continue;
        const std::string prefix = jobs.size() > 1 ? jobs[i].output + ": " : "";
        std::fputs(conflictLines(prefix, merged[i].conflicts, conflictTile).c_str(), stdout);
        conflicted = true;
    }
    const int code = reportAll(failures);
    // Trouble outranks conflicts: one failed job makes the status 2 even if others printed
    // conflicts.
    if (!flushStandardOutput() || code != kExitDone)
        return kExitTrouble;
    return conflicted ? kExitDifferent : kExitSame;
}
