// The map document's file name and its reading of files named in any script.
#include "document.h"
#include "mapfile.h"
#include "platform/platform.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(BaseName, SplitsOnEitherSeparator)
{
    // The cases mix the two separators in either order, so the cut has to come at the last
    // separator of whichever kind.
    EXPECT_EQ(baseName("C:\\maps\\mymap.bkm"), "mymap.bkm");
    EXPECT_EQ(baseName("maps/mymap.bkm"), "mymap.bkm");
    EXPECT_EQ(baseName("C:\\maps/sub\\mymap.bkm"), "mymap.bkm");
    EXPECT_EQ(baseName("D:/maps\\x/mymap.bkm"), "mymap.bkm");
    EXPECT_EQ(baseName("mymap.bkm"), "mymap.bkm");
    // A path that ends in a separator has nothing after it, which gives an empty name.
    EXPECT_EQ(baseName("maps\\"), "");
}

TEST(Document, LoadsAFileWithACyrillicNameAndShowsItsBaseName)
{
    const std::string dir = makeTempDir();
    const std::string path = dir + "/моя.bkm";
    MapCells cells;
    cells.fill(0);
    // Column and row differ on purpose: if load swapped them, the 7 would sit at (2, 3) and the
    // check below would read 0.
    cells[cellIndex(3, 2)] = 7;
    const std::vector<uint8_t> bytes = encodeMapFile(cells);
    std::string error;
    ASSERT_TRUE(plat::replaceFile(path.c_str(), bytes.data(), bytes.size(), false, error)) << error;

    MapDocument document;
    std::string reason;
    ASSERT_EQ(document.load(path.c_str(), reason), MapRead::Read) << reason;
    EXPECT_EQ(document.fileName(), "моя.bkm");
    EXPECT_EQ(document.cells()[cellIndex(3, 2)], 7);
}
