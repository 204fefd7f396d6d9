#include "media/GifWriter.h"

#include "files/Outputs.h"
#include "tests/GifReader.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using Writers::encodeGifLzw;
using Writers::gifFrameDelay;
using Writers::GifWriter;
using Writers::Palette;
using Writers::PalettedImage;
using TestSupport::Bytes;
using TestSupport::decodeGif;
using TestSupport::decodeGifCodes;
using TestSupport::DecodedCodes;
using TestSupport::FrameSeen;
using TestSupport::GifSeen;
using TestSupport::readFile;
using TestSupport::TempDir;

namespace {

Bytes lowBytes(const PalettedImage& picture)
{
    Bytes bytes;
    for (uint8_t cell : picture.cells()) {
        bytes.push_back(cell);
    }
    return bytes;
}

// Bars of eight colours, a grey ramp along the bottom and a diagonal: runs of
// all lengths for the encoder.
PalettedImage testCard(int32_t width, int32_t height)
{
    PalettedImage picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t index = x * 8 / width;
            if (y >= height * 3 / 4) {
                index = 8 + x * 200 / width;
            }
            if (x * height == y * width) {
                index = 7;
            }
            picture.cells()[static_cast<size_t>(y * width + x)] = index;
        }
    }
    return picture;
}

void setCell(PalettedImage& picture, int32_t x, int32_t y, int32_t value)
{
    picture.cells()[static_cast<size_t>(y * picture.width() + x)] = value;
}

// The sequence of 65536 indices in which no two neighbouring pairs are equal
// (the pairs of a cycle through every pair once): every string the encoder
// meets is new, so each code stands for exactly one index and the length of a
// prefix fixes the code at which the code width changes.
Bytes everyPairOnce()
{
    Bytes indices;
    for (int a = 0; a < 256; ++a) {
        indices.push_back(static_cast<uint8_t>(a));
        for (int b = a + 1; b < 256; ++b) {
            indices.push_back(static_cast<uint8_t>(a));
            indices.push_back(static_cast<uint8_t>(b));
        }
    }
    return indices;
}

Bytes randomIndices(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    Bytes indices(count);
    for (uint8_t& index : indices) {
        index = static_cast<uint8_t>(generator());
    }
    return indices;
}

// Everything the writer puts before the first frame, for a screen of
// width x height and a table of the given bytes.
Bytes fileHead(uint8_t width, uint8_t height, const Bytes& colourTable)
{
    Bytes bytes{'G', 'I', 'F', '8', '9', 'a', width, 0, height, 0, 0xF7, 0, 0};
    bytes.insert(bytes.end(), colourTable.begin(), colourTable.end());
    const Bytes loop{0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    bytes.insert(bytes.end(), loop.begin(), loop.end());
    return bytes;
}

} // namespace

TEST(GifFrameDelay, RoundsMillisecondsToHundredths)
{
    struct Case {
        const char* name;
        std::optional<uint32_t> speed;
        uint16_t delay;
    };
    const Case cases[] = {
        {"SpeedZero", 0, 10},
        {"OneMillisecond", 1, 2},
        {"RoundsDownBelowTheShortest", 14, 2},
        {"HalfRoundsUp", 15, 2},
        {"RoundsUp", 19, 2},
        {"Exact", 20, 2},
        {"HalfRoundsUpAgain", 25, 3},
        {"RoundsDown", 34, 3},
        {"Slowest", 10000, 1000},
        {"TooSlow", 10001, 10},
        {"Largest", 0xFFFFFFFF, 10},
        {"HeaderCutOff", std::nullopt, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gifFrameDelay(c.speed), c.delay);
    }
}

TEST(GifLzw, SmallStreamsArePackedLowBitFirst)
{
    // 9-bit codes: clear (256), the indices, end (257).
    EXPECT_EQ(encodeGifLzw({}, 8), (Bytes{0x00, 0x03, 0x02}));
    const Bytes one{5};
    EXPECT_EQ(encodeGifLzw(one, 8), (Bytes{0x00, 0x0B, 0x04, 0x04}));
    // Clear, 7, then 258 for the string 7 7 added after the first code, end.
    const Bytes three{7, 7, 7};
    EXPECT_EQ(encodeGifLzw(three, 8), (Bytes{0x00, 0x0F, 0x08, 0x0C, 0x08}));
}

TEST(GifLzw, DecodesToItsInput)
{
    const Bytes pairs = everyPairOnce();
    const auto prefix = [&](size_t count) {
        return Bytes(pairs.begin(), pairs.begin() + static_cast<ptrdiff_t>(count));
    };
    Bytes counting;
    for (int i = 0; i < 256; ++i) {
        counting.push_back(static_cast<uint8_t>(i));
    }
    struct Case {
        const char* name;
        Bytes indices;
        // 0: at least two, as many as the data needs.
        int clearCodes;
        int widestCode;
    };
    // With every pair new, index k (from 0) goes out as code k after the
    // clear; string 512, added after code 254, is the first that needs 10 bits.
    // A run of one colour goes out in strings of 1, 2, 3, ... indices, so
    // 3839 codes (the table full) take 3839 * 3840 / 2 = 7370880 indices.
    const Case cases[] = {
        {"Empty", {}, 1, 9},
        {"OneIndex", {200}, 1, 9},
        {"AllColoursOnce", counting, 1, 10},
        {"OneColourRun", Bytes(50000, 9), 1, 10},
        {"OneColourRunFillsTheTable", Bytes(7400000, 9), 2, 12},
        {"LastCodeBeforeTenBits", prefix(254), 1, 9},
        {"EndCodeIsFirstOfTenBits", prefix(255), 1, 10},
        {"LastCodeIsFirstOfTenBits", prefix(256), 1, 10},
        {"EndCodeIsFirstOfElevenBits", prefix(767), 1, 11},
        {"EndCodeIsFirstOfTwelveBits", prefix(1791), 1, 12},
        {"TableFullAtTheEnd", prefix(3839), 1, 12},
        {"ClearRightBeforeTheEnd", prefix(3840), 2, 12},
        {"OneIndexAfterAClear", prefix(3841), 2, 12},
        // The widened end code's top bit alone in the last byte, after 2, 5
        // and 7 full tables: a stream that left the widening out would end a
        // bit short and could not be read to its end.
        {"EndCodeOfElevenBitsOverflows", prefix(2 * 3839 + 767), 3, 12},
        {"EndCodeOfTenBitsOverflows", prefix(5 * 3839 + 255), 6, 12},
        {"EndCodeOfTwelveBitsOverflows", prefix(7 * 3839 + 1791), 8, 12},
        {"TableFilledManyTimes", pairs, 18, 12},
        {"RandomIndices", randomIndices(100000, 7), 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes encoded = encodeGifLzw(c.indices, 8);
        DecodedCodes decoded;
        ASSERT_NO_THROW(decoded = decodeGifCodes(encoded, 8));
        EXPECT_EQ(decoded.indices, c.indices);
        if (c.clearCodes == 0) {
            EXPECT_GE(decoded.clearCodes, 2);
        } else {
            EXPECT_EQ(decoded.clearCodes, c.clearCodes);
        }
        EXPECT_EQ(decoded.widestCode, c.widestCode);
    }
}

TEST(GifLzw, SmallerCodeSizes)
{
    for (int size = 2; size < 8; ++size) {
        SCOPED_TRACE(size);
        Bytes indices = randomIndices(20000, static_cast<uint32_t>(size));
        for (uint8_t& index : indices) {
            index = static_cast<uint8_t>(index & ((1 << size) - 1));
        }
        EXPECT_EQ(decodeGifCodes(encodeGifLzw(indices, size), size).indices, indices);
    }
}

TEST(GifWriter, WritesTheFileByteForByte)
{
    TempDir folder;
    const std::string path = folder.file("tiny.gif");
    Palette palette{{0, 0x112233}, {2, 0xFFFFFF}};
    PalettedImage picture(1, 1);
    picture.setPalette(palette);
    RipUtil::Outputs outputs;
    GifWriter gif(outputs.create(path), 1, 1, palette);
    ASSERT_TRUE(gif.isOpen());
    picture.cells()[0] = 5;
    gif.addFrame(picture, 7);
    gif.addFrame(picture, 300);
    picture.cells()[0] = 9;
    gif.addFrame(picture, 2);
    EXPECT_TRUE(gif.close());

    // Red, green, blue; the missing entries black.
    Bytes table(768, 0);
    table[0] = 0x33;
    table[1] = 0x22;
    table[2] = 0x11;
    table[6] = table[7] = table[8] = 0xFF;
    Bytes expected = fileHead(1, 1, table);
    const auto frame = [&](uint8_t delayLow, uint8_t delayHigh, const Bytes& codes) {
        // Graphic control: keep the frame on screen, the delay, no transparency.
        const Bytes control{0x21, 0xF9, 4, 0x04, delayLow, delayHigh, 0, 0};
        // At (0, 0), 1 x 1, no local table, not interlaced; 8-bit indices.
        const Bytes descriptor{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 8, static_cast<uint8_t>(codes.size())};
        expected.insert(expected.end(), control.begin(), control.end());
        expected.insert(expected.end(), descriptor.begin(), descriptor.end());
        expected.insert(expected.end(), codes.begin(), codes.end());
        expected.push_back(0);
    };
    frame(7, 0, {0x00, 0x0B, 0x04, 0x04});
    frame(0x2C, 0x01, {0x00, 0x0B, 0x04, 0x04});
    frame(2, 0, {0x00, 0x13, 0x04, 0x04});
    expected.push_back(0x3B);
    EXPECT_EQ(readFile(path), expected);
}

TEST(GifWriter, FramesHoldTheChangedRectangles)
{
    constexpr int32_t width = 40;
    constexpr int32_t height = 30;
    Palette palette;
    for (int32_t index = 0; index < 208; ++index) {
        const auto level = static_cast<uint32_t>(index);
        palette.set(index, level | (255 - level) << 8 | (level * 7 % 256) << 16);
    }
    struct Step {
        const char* name;
        uint16_t delay;
        uint16_t left;
        uint16_t top;
        uint16_t width;
        uint16_t height;
    };
    std::vector<PalettedImage> pictures;
    std::vector<Step> steps;
    PalettedImage picture = testCard(width, height);
    picture.setPalette(palette);
    setCell(picture, 3, 3, 300);
    pictures.push_back(picture);
    steps.push_back({"FirstIsWhole", 7, 0, 0, width, height});
    // 300 and 44 share their low byte.
    setCell(picture, 3, 3, 44);
    pictures.push_back(picture);
    steps.push_back({"UnchangedIsTopLeftCell", 10, 0, 0, 1, 1});
    for (int32_t y = 5; y < 13; ++y) {
        for (int32_t x = 10; x < 18; ++x) {
            setCell(picture, x, y, 250);
        }
    }
    pictures.push_back(picture);
    steps.push_back({"SquareDrawn", 2, 10, 5, 8, 8});
    setCell(picture, width - 1, height - 1, 251);
    pictures.push_back(picture);
    steps.push_back({"BottomRightCorner", 65535, width - 1, height - 1, 1, 1});
    setCell(picture, 0, 0, 252);
    pictures.push_back(picture);
    steps.push_back({"TopLeftCorner", 1, 0, 0, 1, 1});
    setCell(picture, width - 1, 0, 253);
    setCell(picture, 0, height - 1, 253);
    pictures.push_back(picture);
    steps.push_back({"OppositeCorners", 100, 0, 0, width, height});
    // Enough noise for several sub-blocks of codes.
    std::mt19937 generator(3);
    for (uint8_t& cell : picture.cells()) {
        cell = static_cast<uint8_t>(generator() % 256);
    }
    pictures.push_back(picture);
    steps.push_back({"EveryCell", 3, 0, 0, width, height});
    setCell(picture, 5, 20, 0x1FF - picture.cells()[20 * width + 5]);
    setCell(picture, 6, 21, 0x1FF - picture.cells()[21 * width + 6]);
    pictures.push_back(picture);
    steps.push_back({"TwoCells", 4, 5, 20, 2, 2});

    TempDir folder;
    const std::string path = folder.file("frames.gif");
    RipUtil::Outputs outputs;
    GifWriter gif(outputs.create(path), width, height, palette);
    for (size_t k = 0; k < pictures.size(); ++k) {
        gif.addFrame(pictures[k], steps[k].delay);
    }
    ASSERT_TRUE(gif.close());

    GifSeen seen;
    ASSERT_NO_THROW(seen = decodeGif(readFile(path)));
    EXPECT_EQ(seen.width, width);
    EXPECT_EQ(seen.height, height);
    ASSERT_EQ(seen.colourTable.size(), 768u);
    for (size_t index = 0; index < 256; ++index) {
        const uint32_t colour = palette.colourOf(index);
        const Bytes entry{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
        EXPECT_EQ(Bytes(seen.colourTable.begin() + static_cast<ptrdiff_t>(3 * index),
                        seen.colourTable.begin() + static_cast<ptrdiff_t>(3 * index + 3)),
                  entry)
            << index;
    }
    EXPECT_EQ(seen.loopCount, std::optional<uint16_t>(0));
    ASSERT_EQ(seen.frames.size(), pictures.size());
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(steps[k].name);
        const FrameSeen& frame = seen.frames[k];
        EXPECT_EQ(frame.screen, lowBytes(pictures[k]));
        EXPECT_EQ(frame.delay, steps[k].delay);
        EXPECT_EQ(frame.disposal, 1);
        EXPECT_EQ(frame.left, steps[k].left);
        EXPECT_EQ(frame.top, steps[k].top);
        EXPECT_EQ(frame.width, steps[k].width);
        EXPECT_EQ(frame.height, steps[k].height);
    }
}

// A frame told where it may have changed (the cells its data wrote) makes
// the same file as one compared whole: the area holds every change, changes
// written back to the value they had, or nothing at all.
TEST(GifWriter, AFrameToldWhereItChangedIsWrittenAsOneComparedWhole)
{
    constexpr int32_t width = 50;
    constexpr int32_t height = 20;
    using Writers::CellArea;
    struct Step {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> cells;
        CellArea written;
    };
    const Step steps[] = {
        {"NothingWritten", {}, {}},
        {"OneCell", {{7, 3}}, {7, 3, 1, 1}},
        {"InsideALargerArea", {{10, 5}, {12, 9}}, {2, 1, 30, 15}},
        {"WrittenButUnchanged", {}, {0, 0, 50, 20}},
        {"WholeRowsOfARunPastARowsEnd", {{49, 4}, {0, 5}}, {0, 4, 50, 2}},
        {"Corners", {{0, 0}, {49, 19}}, {0, 0, 50, 20}},
        // An area reaching past the picture is taken inside it.
        {"AreaPastThePicture", {{48, 18}}, {40, 15, 100, 100}},
    };
    TempDir folder;
    RipUtil::Outputs outputs;
    PalettedImage picture = testCard(width, height);
    GifWriter whole(outputs.create(folder.file("whole.gif")), width, height, picture.palette());
    GifWriter told(outputs.create(folder.file("told.gif")), width, height, picture.palette());
    whole.addFrame(picture, 5);
    told.addFrame(picture, 5, CellArea{});
    uint8_t value = 1;
    for (const Step& step : steps) {
        for (const auto& [x, y] : step.cells) {
            picture.cells()[static_cast<size_t>(y * width + x)] = value++;
        }
        whole.addFrame(picture, 5);
        told.addFrame(picture, 5, step.written);
    }
    ASSERT_TRUE(whole.close());
    ASSERT_TRUE(told.close());
    EXPECT_EQ(readFile(folder.file("told.gif")), readFile(folder.file("whole.gif")));
    EXPECT_EQ(decodeGif(readFile(folder.file("told.gif"))).frames.size(), std::size(steps) + 1);
}

// A frame whose codes run to megabytes reaches the file as they are made, in
// sub-blocks: the same codes as the whole frame's stream made at once.
TEST(GifWriter, ALargeFramesCodesAreTheStreamMadeAtOnce)
{
    constexpr int32_t width = 1500;
    constexpr int32_t height = 1100;
    PalettedImage picture(width, height);
    std::mt19937 generator(11);
    for (uint8_t& cell : picture.cells()) {
        cell = static_cast<uint8_t>(generator() % 256);
    }
    TempDir folder;
    RipUtil::Outputs outputs;
    GifWriter gif(outputs.create(folder.file("large.gif")), width, height, picture.palette());
    gif.addFrame(picture, 5);
    ASSERT_TRUE(gif.close());
    const Bytes file = readFile(folder.file("large.gif"));
    // Header and screen (13), colour table (768), loop extension (19),
    // graphic control (8), image descriptor (10), code size (1).
    size_t at = 13 + 768 + 19 + 8 + 10 + 1;
    Bytes codes;
    while (at < file.size() && file[at] != 0) {
        const size_t length = file[at];
        ASSERT_LE(at + 1 + length, file.size());
        codes.insert(codes.end(), file.begin() + static_cast<ptrdiff_t>(at + 1),
                     file.begin() + static_cast<ptrdiff_t>(at + 1 + length));
        at += 1 + length;
    }
    const Bytes expected = encodeGifLzw(picture.cells(), 8);
    ASSERT_GT(expected.size(), size_t{2} << 20);
    EXPECT_TRUE(codes == expected) << codes.size() << " bytes of codes, " << expected.size() << " expected";
    EXPECT_EQ(file.size(), at + 2);
}

TEST(GifWriter, AFileThatCannotBeWrittenIsReported)
{
    TempDir folder;
    const std::string input = folder.file("input.si");
    std::ofstream(input, std::ios::binary) << "RIFF";
    struct Case {
        const char* name;
        std::string path;
        bool opened;
    };
    const Case cases[] = {
        {"FolderMissing", folder.file("missing/out.gif"), false},
        // Refused only when the complete file would take its name.
        {"NameIsTheInputFile", input, true},
        // Named whole, a device is written as it stands.
        {"DeviceFull", "/dev/full", true},
    };
    PalettedImage picture = testCard(64, 64);
    {
        RipUtil::Outputs outputs(input);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            bool opened = false;
            bool closed = true;
            const std::string console = TestSupport::consoleOf([&] {
                GifWriter gif(outputs.create(c.path, RipUtil::OutputFile::Counting::counted, RipUtil::OutputFile::Naming::whole), 64, 64, picture.palette());
                opened = gif.isOpen();
                gif.addFrame(picture, 10);
                closed = gif.close();
            });
            EXPECT_EQ(opened, c.opened);
            EXPECT_FALSE(closed);
            EXPECT_EQ(console, "");
        }
    }
    EXPECT_EQ(readFile(input), (Bytes{'R', 'I', 'F', 'F'}));
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}
