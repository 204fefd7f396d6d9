#include "builder/ByteHelpers.h"
#include "builder/FlcEncoding.h"
#include "script/Format.h"

#include "media/FrameDecoders.h"
#include "tests/TestSupport.h"
#include "media/PalettedImage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using TestSupport::Bytes;
using ScriptBuild::countingBytes;
using ScriptBuild::joinBytes;
using ScriptBuild::DeltaPackets;
using ScriptBuild::encodeByteRun;
using ScriptBuild::encodeFlcDelta;
using ScriptBuild::encodePhonemeDelta;
using ScriptBuild::Picture;

namespace {

Picture blank(int32_t width, int32_t height)
{
    return Picture{width, height, Bytes(static_cast<size_t>(width) * height, 0)};
}

Writers::PalettedImage imageOf(const Picture& picture)
{
    Writers::PalettedImage image(picture.width, picture.height);
    std::copy(picture.cells.begin(), picture.cells.end(), image.cells().begin());
    return image;
}

Bytes cellsOf(const Writers::PalettedImage& image)
{
    Bytes cells;
    for (int32_t cell : image.cells()) {
        cells.push_back(static_cast<uint8_t>(cell));
    }
    return cells;
}

// A picture that differs from `base` in about one cell of `every`, with some
// runs of equal pixels.
Picture changed(const Picture& base, std::mt19937& random, uint32_t every)
{
    Picture result = base;
    for (size_t i = 0; i < result.cells.size(); ++i) {
        if (random() % every == 0) {
            const auto value = static_cast<uint8_t>(random() % 4);
            const size_t run = 1 + random() % 9;
            for (size_t j = i; j < std::min(result.cells.size(), i + run); ++j) {
                result.cells[j] = value;
            }
        }
    }
    return result;
}

} // namespace

TEST(EncodeByteRun, RunsPerRow)
{
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        Bytes cells;
        bool bottomUp;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"RepeatThenLiteral", 5, 1, {9, 9, 9, 4, 6}, false, {0, 3, 9, 0xFE, 4, 6}},
        {"TwoEqualStayLiteral", 4, 1, {1, 1, 2, 3}, false, {0, 0xFC, 1, 1, 2, 3}},
        {"LiteralThenRepeat", 6, 1, {1, 2, 5, 5, 5, 5}, false, {0, 0xFE, 1, 2, 4, 5}},
        {"LongRepeatSplit", 130, 1, Bytes(130, 7), false, {0, 127, 7, 3, 7}},
        {"LongLiteralSplit",
         130,
         1,
         countingBytes(130, 0),
         false,
         joinBytes({{0, 0x80}, countingBytes(128, 0), {0xFE, 128, 129}})},
        {"TopRowFirst", 2, 2, {1, 1, 2, 3}, false, {0, 0xFE, 1, 1, 0, 0xFE, 2, 3}},
        {"BottomRowFirst", 2, 2, {1, 1, 2, 3}, true, {0, 0xFE, 2, 3, 0, 0xFE, 1, 1}},
        {"EmptyRows", 0, 2, {}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeByteRun(Picture{c.width, c.height, c.cells}, c.bottomUp), c.bytes);
    }
}

TEST(DeltaPackets, WritesEachPairWithItsPayload)
{
    const Bytes bytes =
        DeltaPackets().leadingSkip(3).literal(1, {5, 6}).repeat(2, 7, 8, 128).repeat(0, 1, 2, 1).endLine(9).bytes();
    EXPECT_EQ(bytes, (Bytes{3, 0, 1, 1, 5, 6, 2, 0x80, 7, 8, 0, 0xFF, 1, 2, 9, 0}));
}

TEST(EncodeFlcDelta, PacketsForChangedCells)
{
    Bytes farApart(300, 0);
    farApart[0] = 1;
    farApart[299] = 2;
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        Bytes before;
        Bytes after;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"NothingChanged", 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}, {}},
        // Row 0 is left alone; the single change takes its right neighbour along.
        {"OneCellInSecondRow", 4, 3, Bytes(12, 0), {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 2, 1, 5, 0}},
        {"EqualPairsAsWordRepeat", 8, 1, Bytes(8, 0), {1, 2, 1, 2, 1, 2, 9, 9}, {0, 0, 0, 0xFD, 1, 2, 0, 1, 9, 9}},
        {"ShortGapRewritten", 10, 1, Bytes(10, 0), {0, 3, 0, 0, 0, 4, 0, 0, 0, 0}, {0, 0, 1, 3, 3, 0, 0, 0, 4, 0}},
        // 297 unchanged cells are more than one skip byte: two cells are
        // rewritten with their own value 0 to get there, and the last pair
        // reaches past the picture.
        {"GapWiderThanSkip", 300, 1, Bytes(300, 0), farApart, {0, 0, 0, 1, 1, 0, 255, 1, 0, 0, 40, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeFlcDelta(Picture{c.width, c.height, c.before}, Picture{c.width, c.height, c.after}), c.bytes);
    }
}

TEST(EncodePhonemeDelta, RowsFromTheBottomMostChange)
{
    const Picture before = blank(4, 5);
    Picture after = before;
    after.cells[4] = 1;      // row 1, column 0
    after.cells[3 * 4 + 3] = 2; // row 3, column 3
    const auto delta = encodePhonemeDelta(before, after);
    EXPECT_EQ(delta.lineCount, 3);
    EXPECT_EQ(delta.lineOffsetWord, 1);
    // Row 3 (its last pair reaching into row 4), an empty row 2, then row 1.
    EXPECT_EQ(delta.packets, (Bytes{0, 0, 3, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0}));

    const auto unchanged = encodePhonemeDelta(after, after);
    EXPECT_EQ(unchanged.lineCount, 0);
    EXPECT_EQ(unchanged.lineOffsetWord, 0);
    EXPECT_EQ(unchanged.packets, Bytes{});
}

TEST(EncodePhonemeDelta, OffsetWordStaysPositive)
{
    // A change 39999 rows above the bottom cannot be reached by the offset
    // word: the frame starts 32767 rows up and runs over unchanged rows.
    const Picture before = blank(1, 40000);
    Picture after = before;
    after.cells[0] = 6;
    const auto delta = encodePhonemeDelta(before, after);
    EXPECT_EQ(delta.lineCount, 7233);
    EXPECT_EQ(delta.lineOffsetWord, 32767);
    Writers::PalettedImage image = imageOf(before);
    LegoIsland::decodePhonemeDelta(delta.packets, delta.lineCount, 40000 - delta.lineCount - 32767, image);
    EXPECT_EQ(cellsOf(image), after.cells);
}

TEST(FlcEncoding, DecodersRestoreEncodedPictures)
{
    std::mt19937 random(12345);
    const std::pair<int32_t, int32_t> sizes[] = {{1, 5}, {2, 3}, {7, 4}, {16, 16}, {301, 3}, {600, 2}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Picture previous = changed(blank(width, height), random, 3);
        for (bool bottomUp : {false, true}) {
            Writers::PalettedImage image(width, height);
            const Bytes runs = encodeByteRun(previous, bottomUp);
            bottomUp ? LegoIsland::decodeByteRunBottomUp(runs, image) : LegoIsland::decodeByteRun(runs, image);
            EXPECT_EQ(cellsOf(image), previous.cells);
        }
        for (uint32_t every : {2u, 17u, 500u}) {
            SCOPED_TRACE(every);
            const Picture next = changed(previous, random, every);

            Writers::PalettedImage flc = imageOf(previous);
            const Writers::CellArea written = LegoIsland::decodeFlcDelta(encodeFlcDelta(previous, next), flc);
            EXPECT_EQ(cellsOf(flc), next.cells);
            // Every changed cell lies in the rectangle the decoder says it wrote.
            for (size_t cell = 0; cell < next.cells.size(); ++cell) {
                const auto column = static_cast<int32_t>(cell % static_cast<size_t>(width));
                const auto row = static_cast<int32_t>(cell / static_cast<size_t>(width));
                if (next.cells[cell] != previous.cells[cell]) {
                    EXPECT_TRUE(column >= written.left && column < written.left + written.width &&
                                row >= written.top && row < written.top + written.height);
                }
            }

            const auto delta = encodePhonemeDelta(previous, next);
            Writers::PalettedImage phoneme = imageOf(previous);
            const int32_t lowestRow = height - delta.lineCount - delta.lineOffsetWord;
            LegoIsland::decodePhonemeDelta(delta.packets, delta.lineCount, lowestRow, phoneme);
            EXPECT_EQ(cellsOf(phoneme), next.cells);
            previous = next;
        }
    }
}

TEST(AnimationMedia, FieldsAtTheirOffsets)
{
    using namespace LegoIsland::Animation;
    Bytes header(128, 0);
    header[frameRecordSizeAt] = 128;
    header[widthAt] = 2;
    header[widthAt + 1] = 1;
    header[heightAt] = 4;
    header[heightAt + 1] = 3;
    header[colourDepthAt] = 8;
    EXPECT_EQ(ScriptBuild::animationHeaderMedia(0x0102, 0x0304, false), header);
    header[flcSignatureAt] = 'B';
    header[flcSignatureAt + 1] = 'A';
    header[flcSignatureAt + 2] = 'B';
    header[flcSignatureAt + 3] = 'L';
    EXPECT_EQ(ScriptBuild::animationHeaderMedia(0x0102, 0x0304, true), header);
    header[speedAt] = 4;
    header[speedAt + 1] = 3;
    header[speedAt + 2] = 2;
    header[speedAt + 3] = 1;
    EXPECT_EQ(ScriptBuild::animationHeaderMedia(0x0102, 0x0304, true, 0x01020304), header);

    Bytes first(firstFrameDataAt + 3, 0);
    first[frameRecordSizeAt] = 0x37; // 823
    first[frameRecordSizeAt + 1] = 0x03;
    const Bytes colourBytes{1, 2, 3, 4, 5, 6};
    std::copy(colourBytes.begin(), colourBytes.end(), first.begin() + colourTripletsAt);
    first[firstSubRecordAt] = 9;
    first[firstSubRecordAt + 4] = firstSubRecordType;
    first[firstFrameDataAt] = 9;
    first[firstFrameDataAt + 1] = 8;
    first[firstFrameDataAt + 2] = 7;
    const Bytes runs{9, 8, 7};
    EXPECT_EQ(ScriptBuild::firstFrameMedia({{1, 2, 3}, {4, 5, 6}}, runs), first);
    first[firstSubRecordAt] = 0xE8; // 1000
    first[firstSubRecordAt + 1] = 0x03;
    EXPECT_EQ(ScriptBuild::firstFrameMedia({{1, 2, 3}, {4, 5, 6}}, runs, 1000), first);

    Bytes later(laterFrameDataAt + 2, 0);
    later[frameRecordSizeAt] = 48;
    later[laterSubRecordAt] = 12;
    later[laterSubRecordAt + 4] = laterSubRecordType;
    later[lineCountAt] = 3;
    later[lineOffsetWordAt] = 0xFE;
    later[lineOffsetWordAt + 1] = 0xFF;
    later[laterFrameDataAt] = 1;
    later[laterFrameDataAt + 1] = 2;
    const Bytes packets{1, 2};
    EXPECT_EQ(ScriptBuild::laterFrameMedia(packets, 3, 0xFFFE), later);
    later[laterSubRecordAt] = 5;
    later[laterSubRecordAt + 1] = 1;
    EXPECT_EQ(ScriptBuild::laterFrameMedia(packets, 3, 0xFFFE, 0x105), later);
}
