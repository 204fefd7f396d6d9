#include "media/PalettedImage.h"

#include "builder/ByteHelpers.h"
#include "files/Outputs.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

using ScriptBuild::appendLittle;
using TestSupport::Bytes;
using TestSupport::consoleOf;
using ScriptBuild::joinBytes;
using TestSupport::readFile;
using TestSupport::TempDir;
using Writers::Palette;
using Writers::PalettedImage;

namespace {

// The 54 header bytes of an uncompressed 8-bit file with a 256-entry colour table.
Bytes bmpHeader(uint32_t fileSize, uint32_t width, uint32_t height, uint32_t imageSize)
{
    Bytes bytes{'B', 'M'};
    appendLittle(bytes, fileSize, 4);
    appendLittle(bytes, 0, 4);
    appendLittle(bytes, 1078, 4);
    appendLittle(bytes, 40, 4);
    appendLittle(bytes, width, 4);
    appendLittle(bytes, height, 4);
    appendLittle(bytes, 1, 2);
    appendLittle(bytes, 8, 2);
    appendLittle(bytes, 0, 4);
    appendLittle(bytes, imageSize, 4);
    appendLittle(bytes, 0, 4);
    appendLittle(bytes, 0, 4);
    appendLittle(bytes, 256, 4);
    appendLittle(bytes, 256, 4);
    return bytes;
}

struct TableEntry {
    int index;
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

// 1024 bytes: the given entries, every other one 0.
Bytes colourTable(const std::vector<TableEntry>& entries)
{
    Bytes table(1024, 0);
    for (const TableEntry& entry : entries) {
        table[4 * entry.index] = entry.blue;
        table[4 * entry.index + 1] = entry.green;
        table[4 * entry.index + 2] = entry.red;
    }
    return table;
}

PalettedImage imageOf(int32_t width, int32_t height, const std::vector<int32_t>& cells, const Palette& palette = {})
{
    PalettedImage image(width, height);
    EXPECT_EQ(cells.size(), image.cells().size());
    std::copy(cells.begin(), cells.end(), image.cells().begin());
    image.setPalette(palette);
    return image;
}

std::vector<int32_t> cellsOf(const PalettedImage& image)
{
    return {image.cells().begin(), image.cells().end()};
}

} // namespace

TEST(PalettedImage, SetSizeMakesZeroCells)
{
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        int32_t cellCount;
    };
    const Case cases[] = {
        {"ThreeByTwo", 3, 2, 6},
        {"ZeroWidth", 0, 5, 0},
        {"ZeroHeight", 5, 0, 0},
        {"OneRow", 640, 1, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalettedImage image = imageOf(2, 2, {7, 7, 7, 7});
        image.setSize(c.width, c.height);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.cellCount(), c.cellCount);
        EXPECT_EQ(image.bitsPerPixel(), 8);
        EXPECT_EQ(cellsOf(image), std::vector<int32_t>(static_cast<size_t>(c.cellCount), 0));
    }
    const PalettedImage empty;
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    EXPECT_EQ(empty.cellCount(), 0);
    EXPECT_EQ(empty.bitsPerPixel(), 0);
    EXPECT_TRUE(empty.cells().empty());
    EXPECT_TRUE(empty.palette().empty());
}

TEST(PalettedImage, SetSizeRefusesImpossibleSizes)
{
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"NegativeWidth", -1, 4},
        {"NegativeHeight", 4, -1},
        {"BothNegative", -2, -3},
        {"MoreThanTwoToThe31Cells", 46341, 46341},
        {"MostNegativeWidth", INT32_MIN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalettedImage image = imageOf(2, 2, {7, 7, 7, 7});
        EXPECT_THROW(image.setSize(c.width, c.height), std::bad_alloc);
        EXPECT_TRUE(image.cells().empty());
        EXPECT_EQ(image.cellCount(), 0);
        EXPECT_EQ(image.width(), 0);
        EXPECT_EQ(image.height(), 0);
        EXPECT_THROW(PalettedImage(c.width, c.height), std::bad_alloc);
    }
}

TEST(PalettedImage, WritesAnEightBitBmp)
{
    const Palette mixed{{-1, 0xFFFFFF}, {0, 0x112233}, {1, 0x445566}, {255, 0xABCDEF}, {256, 0xFFFFFF}};
    Palette firstSixteen;
    std::vector<TableEntry> firstSixteenTable;
    for (int i = 0; i < 16; ++i) {
        const uint8_t level = static_cast<uint8_t>(i * 16);
        firstSixteen.set(i, static_cast<uint32_t>(level) << 16 | static_cast<uint32_t>(level + 1) << 8 |
                                static_cast<uint32_t>(level + 2));
        firstSixteenTable.push_back({i, level, static_cast<uint8_t>(level + 1), static_cast<uint8_t>(level + 2)});
    }

    struct Case {
        const char* name;
        PalettedImage image;
        Bytes expected;
    };
    const Case cases[] = {
        {"ThreeByTwoPadsEachRow", imageOf(3, 2, {1, 2, 3, 4, 5, 6}, mixed),
         joinBytes({{'B', 'M', 0x3E, 0x04, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
                     1, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0},
                    colourTable({{0, 0x11, 0x22, 0x33}, {1, 0x44, 0x55, 0x66}, {255, 0xAB, 0xCD, 0xEF}}),
                    {4, 5, 6, 0, 1, 2, 3, 0}})},
        {"WidthMultipleOfFourHasNoPadding", imageOf(4, 2, {300, -1, 255, 0, 10, 11, 12, 13}),
         joinBytes({bmpHeader(1086, 4, 2, 8), colourTable({}), {10, 11, 12, 13, 44, 255, 255, 0}})},
        {"ThreePaddingBytes", imageOf(5, 1, {1, 2, 3, 4, 5}),
         joinBytes({bmpHeader(1086, 5, 1, 8), colourTable({}), {1, 2, 3, 4, 5, 0, 0, 0}})},
        {"FirstSixteenEntries", imageOf(1, 3, {15, 16, 0}, firstSixteen),
         joinBytes({bmpHeader(1090, 1, 3, 12), colourTable(firstSixteenTable),
                    {0, 0, 0, 0, 16, 0, 0, 0, 15, 0, 0, 0}})},
        {"HighBitsOfAColourNotWritten", imageOf(1, 1, {0}, {{0, 0xFF010203}}),
         joinBytes({bmpHeader(1082, 1, 1, 4), colourTable({{0, 0x01, 0x02, 0x03}}), {0, 0, 0, 0}})},
        // An entry past the table would land in the padding of the single row.
        {"KeysOutsideTheTableIgnored", imageOf(1, 1, {0}, {{-1, 0x010203}, {256, 0x040506}, {257, 0x070809}}),
         joinBytes({bmpHeader(1082, 1, 1, 4), colourTable({}), {0, 0, 0, 0}})},
        {"ZeroWidth", imageOf(0, 3, {}), joinBytes({bmpHeader(1078, 0, 3, 0), colourTable({})})},
        {"ZeroHeight", imageOf(2, 0, {}), joinBytes({bmpHeader(1078, 2, 0, 0), colourTable({})})},
        {"DefaultImage", PalettedImage(), joinBytes({bmpHeader(1078, 0, 0, 0), colourTable({})})},
    };
    TempDir dir;
    RipUtil::Outputs outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".bmp");
        std::string console;
        bool written = false;
        console = consoleOf([&] { written = Writers::writeBmp(c.image, outputs.create(path)); });
        EXPECT_TRUE(written);
        EXPECT_EQ(console, "");
        EXPECT_EQ(readFile(path), c.expected);
    }
}

TEST(PalettedImage, AFileThatCannotBeWrittenIsReportedNotLogged)
{
    TempDir dir;
    const std::string input = dir.write("input.si", {'R', 'I', 'F', 'F'});
    const std::string missing = dir.file("missing/out.bmp");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"FolderMissing", missing},
        {"NameIsTheInputFile", input},
        {"DeviceFull", "/dev/full"},
    };
    RipUtil::Outputs outputs(input);
    const PalettedImage image = imageOf(64, 64, std::vector<int32_t>(64 * 64, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool written = true;
        const std::string console = consoleOf([&] { written = Writers::writeBmp(image, outputs.create(c.path, RipUtil::OutputFile::Counting::counted, RipUtil::OutputFile::Naming::whole)); });
        EXPECT_FALSE(written);
        // Whether that costs a log line is the extractor's to say.
        EXPECT_EQ(console, "");
    }
    EXPECT_EQ(readFile(input), (Bytes{'R', 'I', 'F', 'F'}));
}

TEST(BmpHeader, FieldsGoOutOneByOneLittleEndian)
{
    Writers::BmpHeader header;
    header.fileType = 0x0102;
    header.fileSize = 0x03040506;
    header.reserved1 = 0x0708;
    header.reserved2 = 0x090A;
    header.pixelOffset = 0x0B0C0D0E;
    header.infoSize = 0x0F101112;
    header.width = -2;
    header.height = 0x13141516;
    header.planes = 0x1718;
    header.bitsPerPixel = 0x191A;
    header.compression = 0x1B1C1D1E;
    header.imageSize = 0x1F202122;
    header.horizontalResolution = 0x23242526;
    header.verticalResolution = -0x100;
    header.coloursUsed = 0x27282930;
    header.importantColours = 0x31323334;
    Bytes bytes{0xAA};
    Writers::writeBmpHeader(header, bytes);
    const Bytes expected{0xAA, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x08, 0x07, 0x0A, 0x09, 0x0E, 0x0D, 0x0C,
                         0x0B, 0x12, 0x11, 0x10, 0x0F, 0xFE, 0xFF, 0xFF, 0xFF, 0x16, 0x15, 0x14, 0x13, 0x18,
                         0x17, 0x1A, 0x19, 0x1E, 0x1D, 0x1C, 0x1B, 0x22, 0x21, 0x20, 0x1F, 0x26, 0x25, 0x24,
                         0x23, 0x00, 0xFF, 0xFF, 0xFF, 0x30, 0x29, 0x28, 0x27, 0x34, 0x33, 0x32, 0x31};
    EXPECT_EQ(bytes, expected);
}

TEST(PalettedImage, CopyRegionFromTakesTheSharedTopLeft)
{
    struct Case {
        const char* name;
        PalettedImage target;
        PalettedImage source;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"LargerSourceFillsEveryCell", imageOf(2, 2, {0, 0, 0, 0}), imageOf(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         {1, 2, 4, 5}},
        {"SmallerSourceOnlyItsArea", imageOf(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}), imageOf(2, 1, {7, 8}),
         {7, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"WiderButShorterSource", imageOf(2, 3, {0, 0, 0, 0, 0, 0}), imageOf(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}),
         {1, 2, 5, 6, 0, 0}},
        {"NarrowerButTallerSource", imageOf(3, 2, {9, 9, 9, 9, 9, 9}), imageOf(1, 4, {1, 2, 3, 4}),
         {1, 9, 9, 2, 9, 9}},
        {"TargetOfWidthZero", imageOf(0, 2, {}), imageOf(2, 2, {1, 2, 3, 4}), {}},
        {"SourceOfHeightZero", imageOf(2, 1, {5, 6}), imageOf(2, 0, {}), {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalettedImage target = c.target;
        target.setPalette({{0, 0x123456}});
        target.copyRegionFrom(c.source);
        EXPECT_EQ(cellsOf(target), c.expected);
        EXPECT_EQ(target.width(), c.target.width());
        EXPECT_EQ(target.height(), c.target.height());
        EXPECT_EQ(target.palette(), (Palette{{0, 0x123456}}));
    }
    PalettedImage self = imageOf(2, 1, {3, 4});
    self.copyRegionFrom(self);
    EXPECT_EQ(cellsOf(self), (std::vector<int32_t>{3, 4}));
}

// Rows go to the file as they are laid out, through blocks of the output
// file: a picture of more than one block (rows padded by 3 bytes) comes out
// whole, bottom row first.
TEST(PalettedImage, APictureLargerThanABlockIsWrittenRowByRow)
{
    constexpr int32_t width = 1501;
    constexpr int32_t height = 999;
    PalettedImage image(width, height);
    for (size_t cell = 0; cell < image.cells().size(); ++cell) {
        image.cells()[cell] = static_cast<uint8_t>(cell * 31 + cell / 1501);
    }
    constexpr uint32_t stride = 1504;
    Bytes expected = joinBytes({bmpHeader(1078 + stride * height, width, height, stride * height), colourTable({})});
    for (int32_t row = height - 1; row >= 0; --row) {
        const auto first = image.cells().begin() + static_cast<std::ptrdiff_t>(row) * width;
        expected.insert(expected.end(), first, first + width);
        expected.insert(expected.end(), stride - width, 0);
    }
    TempDir dir;
    RipUtil::Outputs outputs;
    ASSERT_TRUE(Writers::writeBmp(image, outputs.create(dir.file("large.bmp"))));
    EXPECT_EQ(readFile(dir.file("large.bmp")), expected);
}
