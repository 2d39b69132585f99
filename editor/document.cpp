/*
 * Moves maps between files and memory while keeping the cells, the undo history and the file name
 * in step. Loading replaces the document only after a complete decode, and saving marks the
 * history saved only after the write succeeded. Edits made through setCell are recorded in the
 * history as they are applied.
 */
#include "document.h"

#include "atomicfile.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Both separators count: a Windows path may use either.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

MapRead readMapFile(const char* path, MapCells& cells, std::string& reason)
{
    std::FILE* file = plat::openFile(path, "rb");
    if (!file) {
        reason = std::strerror(errno);
        return MapRead::Unreadable;
    }
    // At most kMapFileSize bytes are read; a shorter file passes its real size on to
    // decodeMapFile, which judges it.
    std::vector<uint8_t> bytes(kMapFileSize);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    // A short count alone cannot tell the end of the file from an error, and the stream must be
    // asked before it is closed.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) {
        reason = "read error";
        return MapRead::Unreadable;
    }
    return decodeMapFile(bytes.data(), size, cells, reason) ? MapRead::Read : MapRead::Invalid;
}

void MapDocument::setCell(Cell cell, int32_t number)
{
    int32_t& held = mCells[cellIndex(cell.column, cell.row)];
    mHistory.recordCell(cell.column, cell.row, held, number);
    held = number;
}

MapRead MapDocument::load(const char* path, std::string& reason)
{
    MapCells cells;
    const MapRead read = readMapFile(path, cells, reason);
    if (read != MapRead::Read)
        return read;
    mCells = cells;
    mFileName = baseName(path);
    mFilePath = path;
    mHasFile = true;
    mHistory.clear();
    return read;
}

bool MapDocument::save(const std::string& path, std::string& reason)
{
    // Closes a stroke still in progress, so that the state marked saved below includes its cells.
    mHistory.endStep();
    const std::vector<uint8_t> bytes = encodeMapFile(mCells);
    if (!writeFileAtomically(path, bytes.data(), bytes.size(), reason))
        return false;
    mHistory.markSaved();
    mFileName = baseName(path);
    mFilePath = path;
    mHasFile = true;
    return true;
}

void MapDocument::restore(const MapCells& cells, const std::string& path)
{
    mCells = cells;
    mHasFile = !path.empty();
    mFilePath = path;
    mFileName = mHasFile ? baseName(path) : "untitled";
    mHistory.clear();
    // Must follow clear(), which counts the present cells as saved.
    mHistory.markNeverSaved();
}

void MapDocument::startNew()
{
    mCells.fill(0);
    mFileName = "untitled";
    mHasFile = false;
    mFilePath.clear();
    mHistory.clear();
}
