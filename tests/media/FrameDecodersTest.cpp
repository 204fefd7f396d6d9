#include "media/FrameDecoders.h"

#include "builder/ByteHelpers.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using LegoIsland::decodeByteRun;
using LegoIsland::decodeByteRunBottomUp;
using LegoIsland::decodeFlcDelta;
using LegoIsland::decodePhonemeDelta;
using TestSupport::Bytes;
using ScriptBuild::countingBytes;
using ScriptBuild::joinBytes;
using Writers::PalettedImage;

namespace {

// Cells no decoder wrote keep this value.
constexpr int32_t untouched = 99;
constexpr int32_t U = untouched;

PalettedImage canvas(int32_t width, int32_t height)
{
    PalettedImage image(width, height);
    std::fill(image.cells().begin(), image.cells().end(), untouched);
    return image;
}

std::vector<int32_t> cellsOf(const PalettedImage& image)
{
    return {image.cells().begin(), image.cells().end()};
}

struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    Bytes data;
    std::vector<int32_t> cells;
};

template <typename Decode>
void checkCases(const std::vector<Case>& cases, Decode decode)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PalettedImage image = canvas(c.width, c.height);
        decode(c.data, image);
        EXPECT_EQ(cellsOf(image), c.cells);
    }
}

// Every cell that differs between `before` and `after` lies inside `area`,
// and the area inside the picture.
void expectChangesInside(const Writers::CellArea& area, const PalettedImage& before, const PalettedImage& after)
{
    if (!area.empty()) {
        EXPECT_TRUE(area.left >= 0 && area.top >= 0 && area.left + area.width <= after.width() &&
                    area.top + area.height <= after.height());
    }
    for (int32_t row = 0; row < after.height(); ++row) {
        for (int32_t column = 0; column < after.width(); ++column) {
            const auto at = static_cast<size_t>(row) * static_cast<size_t>(after.width()) + static_cast<size_t>(column);
            if (before.cells()[at] != after.cells()[at]) {
                EXPECT_TRUE(!area.empty() && column >= area.left && column < area.left + area.width &&
                            row >= area.top && row < area.top + area.height)
                    << "cell " << column << ", " << row << " changed outside the area";
            }
        }
    }
}

} // namespace

TEST(DecodeByteRun, RowsFromTheTop)
{
    std::vector<int32_t> longRow(129);
    for (int i = 0; i < 128; ++i) {
        longRow[static_cast<size_t>(i)] = i;
    }
    longRow[128] = 200;
    const std::vector<Case> cases = {
        {"RepeatThenLiteralAfterRowByte",
         5,
         2,
         {0x77, 3, 9, 0xFE, 4, 6, 0xFF, 0xFB, 1, 2, 3, 4, 5},
         {9, 9, 9, 4, 6, 1, 2, 3, 4, 5}},
        {"CountZeroConsumesItsValueByte", 5, 2, {0, 0, 42, 5, 7, 0, 5, 8}, {7, 7, 7, 7, 7, 8, 8, 8, 8, 8}},
        // Row 0's run of 5 reaches two cells into row 1, which starts at its own first cell.
        {"SpillOverwrittenByNextRow", 3, 2, {0, 5, 1, 0, 0xFF, 2, 2, 3}, {1, 1, 1, 2, 3, 3}},
        {"SpillKeptWhereNextRowDoesNotWrite", 3, 2, {0, 5, 1, 0, 0xFF, 2}, {1, 1, 1, 2, 1, U}},
        {"WritesPastLastCellDropped", 3, 1, {0, 0xFC, 1, 2, 3, 4}, {1, 2, 3}},
        {"RepeatPastLastCellDropped", 2, 2, {0, 2, 1, 0, 127, 2}, {1, 1, 2, 2}},
        {"LongestLiteralAndRepeat", 129, 1, joinBytes({{0, 0x80}, countingBytes(128, 0), {1, 200}}), longRow},
        {"LiteralCutShortCopiesWhatIsThere", 4, 2, {0, 0xFC, 1, 2}, {1, 2, U, U, U, U, U, U}},
        {"RepeatWithoutValueWritesNothing", 4, 1, {0, 2, 5, 3}, {5, 5, U, U}},
        {"DataEndsAfterFirstRow", 2, 2, {0, 2, 7}, {7, 7, U, U}},
        {"DataEndsAfterRowByte", 2, 2, {0, 2, 7, 0}, {7, 7, U, U}},
        {"NoData", 2, 1, {}, {U, U}},
    };
    checkCases(cases, [](const Bytes& data, PalettedImage& image) { decodeByteRun(data, image); });
}

TEST(DecodeByteRun, RowsFromTheBottom)
{
    const std::vector<Case> cases = {
        {"FirstDataRowIsBottomRow", 3, 2, {0, 3, 1, 0, 3, 2}, {2, 2, 2, 1, 1, 1}},
        // Row 0's run of 5 spills into row 1, decoded before it.
        {"SpillKeptInRowBelow", 3, 2, {0, 3, 1, 0, 5, 2}, {2, 2, 2, 2, 2, 1}},
        {"SpillFromBottomRowDropped", 3, 2, {0, 0xFC, 1, 2, 3, 4, 0, 3, 9}, {9, 9, 9, 1, 2, 3}},
        {"CountZeroAndRowByte", 2, 3, {5, 0, 8, 2, 1, 6, 2, 2, 7, 2, 3}, {3, 3, 2, 2, 1, 1}},
        {"DataEndsInSecondRow", 2, 3, {0, 2, 1, 0, 0xFE, 4}, {U, U, 4, U, 1, 1}},
    };
    checkCases(cases, [](const Bytes& data, PalettedImage& image) { decodeByteRunBottomUp(data, image); });
}

TEST(DecodeFlcDelta, AppliesPacketsFromRowZero)
{
    std::vector<int32_t> alternating(256);
    for (size_t i = 0; i < alternating.size(); ++i) {
        alternating[i] = i % 2 == 0 ? 3 : 4;
    }
    const std::vector<Case> cases = {
        {"LeadingSkipPair", 4, 2, {2, 0, 0, 1, 7, 8}, {U, U, 7, 8, U, U, U, U}},
        {"FirstPairIsPacketWhenSecondByteNotZero", 4, 2, {1, 1, 7, 8}, {U, 7, 8, U, U, U, U, U}},
        {"WordRepeatAfterSkip", 8, 1, {2, 0xFD, 10, 11}, {U, U, 10, 11, 10, 11, 10, 11}},
        {"LongestWordRepeat", 256, 1, {0, 0x80, 3, 4}, alternating},
        {"SingleWordThenLiteral", 6, 1, {1, 0xFF, 7, 8, 0, 1, 5, 6}, {U, 7, 8, 5, 6, U}},
        {"SkipsAddUp", 8, 1, {1, 1, 5, 6, 2, 1, 7, 8}, {U, 5, 6, U, U, 7, 8, U}},
        // The skip of a line-ending pair is ignored: row 1 starts at its first cell.
        {"CountZeroEndsLine",
         4,
         3,
         {0, 0, 0, 1, 1, 2, 5, 0, 1, 1, 3, 4},
         {1, 2, U, U, U, 3, 4, U, U, U, U, U}},
        {"EmptyLinesAfterLeadingPair", 2, 3, {0, 0, 0, 0, 0, 0, 0, 1, 5, 6}, {U, U, U, U, 5, 6}},
        {"PacketRunsOnIntoNextRow", 4, 2, {3, 1, 5, 6}, {U, U, U, 5, 6, U, U, U}},
        // The row is used up by the literal; the next pair is dropped and its
        // would-be payload (0, 0) read as a pair that ends the row.
        {"PairPassedOverWhenRowUsedUp",
         4,
         2,
         {0, 0, 0, 2, 1, 2, 3, 4, 0, 1, 0, 0, 0, 1, 7, 8},
         {1, 2, 3, 4, 7, 8, U, U}},
        {"SkipThatUsesUpRowPassesPairOver", 4, 2, {4, 1, 9, 9, 0, 0, 0, 1, 7, 8}, {U, U, U, U, 7, 8, U, U}},
        {"LeadingSkipCountsAgainstRow", 4, 2, {3, 0, 1, 1, 7, 8, 0, 0, 2, 1, 5, 6}, {U, U, U, U, U, U, 5, 6}},
        {"WritesPastLastCellDropped", 4, 1, {0, 0, 2, 2, 1, 2, 3, 4}, {U, U, 1, 2}},
        {"LinesBeyondHeightDropped", 2, 1, {0, 0, 0, 0, 0, 1, 5, 6}, {U, U}},
        {"LiteralCutShortCopiesWhatIsThere", 4, 1, {0, 2, 1, 2, 3}, {1, 2, 3, U}},
        {"WordRepeatWithoutWordWritesNothing", 4, 1, {0, 0, 0, 0xFE, 5}, {U, U, U, U}},
        {"HalfPairAtEndIgnored", 4, 1, {0, 1, 5, 6, 2}, {5, 6, U, U}},
        {"SingleByte", 2, 1, {7}, {U, U}},
        {"LeadingPairOnly", 2, 1, {1, 0}, {U, U}},
    };
    checkCases(cases, [](const Bytes& data, PalettedImage& image) {
        const PalettedImage before = image;
        expectChangesInside(decodeFlcDelta(data, image), before, image);
    });
}

// The rectangle of the cells a frame wrote: what follows the frame (the GIF)
// looks at no other cell, so it holds every cell written, and no more than a
// run across a row's end makes it.
TEST(DecodeFlcDelta, ReturnsTheRectangleOfTheCellsItWrote)
{
    struct AreaCase {
        const char* name;
        int32_t width;
        int32_t height;
        Bytes data;
        Writers::CellArea area;
    };
    const AreaCase cases[] = {
        {"NothingWritten", 8, 4, {}, {}},
        {"OnlyLineEnds", 8, 4, {0, 0, 0, 0, 0, 0}, {}},
        {"OneWordOnRowZero", 8, 4, {3, 0, 0, 1, 5, 6}, {3, 0, 2, 1}},
        {"WordsOnTwoRows", 8, 4, {0, 0, 2, 1, 5, 6, 0, 0, 1, 1, 7, 8}, {1, 0, 3, 2}},
        {"RepeatOnRowTwo", 8, 4, {0, 0, 0, 0, 0, 0, 4, 0xFE, 1, 2}, {4, 2, 4, 1}},
        // Cells written with the value they had count all the same.
        {"SameValues", 8, 4, {0, 0, 6, 1, U, U}, {6, 0, 2, 1}},
        {"RunPastTheRowsEnd", 8, 4, {0, 0, 7, 1, 5, 6}, {0, 0, 8, 2}},
        {"WritesPastTheLastCellDropped", 4, 1, {0, 0, 2, 2, 1, 2, 3, 4}, {2, 0, 2, 1}},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        PalettedImage image = canvas(c.width, c.height);
        const Writers::CellArea area = decodeFlcDelta(c.data, image);
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.width, c.area.width);
        EXPECT_EQ(area.height, c.area.height);
    }
}

TEST(DecodePhonemeDelta, AppliesPacketsToCountedRowsFromTheBottom)
{
    struct PhonemeCase {
        const char* name;
        int32_t lineCount;
        int32_t lowestRow;
        Bytes data;
        std::vector<int32_t> cells;
    };
    // Every case decodes onto a picture 4 cells wide and 4 rows high.
    const std::vector<PhonemeCase> cases = {
        {"RowsFromLowestPlusCountMinusOneUp",
         3,
         1,
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 2, 2, 0, 0, 0, 1, 3, 3},
         {U, U, U, U, 3, 3, U, U, 2, 2, U, U, 1, 1, U, U}},
        {"LineCountZeroChangesNothing", 0, 2, {0, 1, 5, 5}, {U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}},
        {"EndsAfterLastLineWhateverIsLeft",
         1,
         3,
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 2, 2},
         {U, U, U, U, U, U, U, U, U, U, U, U, 1, 1, U, U}},
        {"LeadingSkipOnFirstLineOnly",
         2,
         2,
         {1, 0, 0, 1, 5, 6, 0, 0, 0, 1, 7, 8},
         {U, U, U, U, U, U, U, U, 7, 8, U, U, U, 5, 6, U}},
        {"LeadingSkipCountsAgainstFirstRow",
         2,
         1,
         {3, 0, 1, 1, 7, 8, 0, 0, 2, 1, 5, 6},
         {U, U, U, U, U, U, 5, 6, U, U, U, U, U, U, U, U}},
        {"FirstPairIsPacketWhenSecondByteNotZero",
         1,
         0,
         {1, 1, 5, 6},
         {U, 5, 6, U, U, U, U, U, U, U, U, U, U, U, U, U}},
        {"RunOnIntoRowBelow", 1, 1, {3, 1, 5, 6}, {U, U, U, U, U, U, U, 5, 6, U, U, U, U, U, U, U}},
        {"LineAboveRunsOnIntoRowZero", 1, -1, {3, 1, 5, 6}, {6, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}},
        {"LinesAbovePictureDropped",
         2,
         -2,
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 2, 2},
         {U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}},
        {"LinesBelowPictureDropped",
         2,
         3,
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 2, 2},
         {U, U, U, U, U, U, U, U, U, U, U, U, 2, 2, U, U}},
        {"PairPassedOverWhenRowUsedUp",
         2,
         2,
         {0, 0, 0, 2, 1, 2, 3, 4, 0, 1, 0, 0, 0, 1, 7, 8},
         {U, U, U, U, U, U, U, U, 7, 8, U, U, 1, 2, 3, 4}},
        {"WordRepeat", 1, 0, {1, 0xFE, 10, 11}, {U, 10, 11, 10, 11, U, U, U, U, U, U, U, U, U, U, U}},
        {"DataEndsBeforeLastLine",
         3,
         0,
         {0, 0, 0, 1, 1, 1},
         {U, U, U, U, U, U, U, U, 1, 1, U, U, U, U, U, U}},
        {"LiteralCutShort", 1, 3, {0, 2, 1, 2, 3}, {U, U, U, U, U, U, U, U, U, U, U, U, 1, 2, 3, U}},
        {"WordRepeatWithoutWord", 1, 3, {0, 0, 0, 0xFE, 5}, {U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}},
    };
    for (const PhonemeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PalettedImage image = canvas(4, 4);
        const PalettedImage before = image;
        expectChangesInside(decodePhonemeDelta(c.data, c.lineCount, c.lowestRow, image), before, image);
        EXPECT_EQ(cellsOf(image), c.cells);
    }
}
