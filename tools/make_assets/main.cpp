// make_assets: draws the data the editor ships with.
//
//   make_assets <assets-dir>
//
// writes tiles/worldtile.png (the tileset), images/UIBackground.bmp (the
// screen background) and maps/example.bkm (a small level). Everything is
// drawn here from fixed seeds, so every run writes the same bytes.
//
//   make_assets --icon SIZE <file.png>
//
// writes the application icon, SIZE x SIZE pixels.
//
//   make_assets --ico <file.ico>
//
// writes the Windows icon (editor/mapeditor.ico): 16, 32, 48 and 256 pixels.

#include "icon.h"
#include "jobs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--icon") {
        int size = std::atoi(argv[2]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "make_assets: icon size %s: expected 16 to 1024\n", argv[2]);
            return 2;
        }
        if (!assets::writePng(argv[3], size, size, assets::drawIcon(size))) {
            std::fprintf(stderr, "make_assets: could not write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--ico") {
        if (!assets::writeIco(argv[2], {16, 32, 48, 256})) {
            std::fprintf(stderr, "make_assets: could not write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets <assets-dir> | make_assets --icon SIZE <file.png> | make_assets --ico "
                             "<file.ico>\n");
        return 2;
    }
    std::string dir = argv[1];
    std::error_code ec;
    for (const char* sub : {"/tiles", "/images", "/maps"})
        std::filesystem::create_directories(dir + sub, ec);
    bool ok = assets::writeTileset(dir + "/tiles/worldtile.png")
              && assets::writeBackground(dir + "/images/UIBackground.bmp")
              && assets::writeExampleMap(dir + "/maps/example.bkm");
    if (!ok) {
        std::fprintf(stderr, "make_assets: could not write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
