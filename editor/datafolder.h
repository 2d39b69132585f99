// Where the editor finds the files it reads at start: the tileset and the
// background, each in its own folder of one data folder. That is the
// working folder when it holds the tileset, else the folder of the program
// itself (a shortcut or a file manager may start the editor anywhere).
#pragma once

#include <string>

struct DataFolder {
    // The files to load: relative to the working folder, or absolute paths
    // beside the executable.
    std::string tileset;
    std::string background;
    // Where the file dialogs start.
    std::string maps;
    // When the working folder lacks its data: every folder looked in and
    // what it lacks, for the report of a tileset that does not load.
    std::string searched;
};

// The data paths relative to a data folder.
constexpr const char* kTilesetPath = "tiles/worldtile.png";
constexpr const char* kBackgroundPath = "images/UIBackground.bmp";
constexpr const char* kMapsFolder = "maps";

// The working folder when it holds the tileset (a background it lacks is
// passed over, as always); else the executable's folder (UTF-8, empty: none
// known) when that does; else the working folder, whose tileset then fails
// to load, with searched saying what each folder lacks.
DataFolder findDataFolder(const std::string& executableFolder);

// The absolute form of a UTF-8 path, for messages: relative paths are
// taken from the working folder.
std::string absolutePath(const std::string& path);
