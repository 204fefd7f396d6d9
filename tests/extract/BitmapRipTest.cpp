#include "tests/RipSupport.h"

#include <gtest/gtest.h>

using namespace RipSupport;
using ScriptBuild::BitmapInfo;
using ScriptBuild::ColourTable;

namespace {

Bytes imageFile(uint32_t id, const BitmapInfo& info, const std::vector<Bytes>& rowChunks, uint8_t reserved = 0)
{
    std::vector<Bytes> payloads{ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours(), reserved)};
    payloads.insert(payloads.end(), rowChunks.begin(), rowChunks.end());
    return ScriptBuild::ScriptBuilder::scriptFile({objectStream(ObjectType::stillImage, id, payloads)});
}

} // namespace

TEST(BitmapRip, PixelsAreTakenOneBytePastEachStoredRow)
{
    const ColourTable colours = ScriptBuild::distinctColours();
    struct Case {
        const char* name;
        BitmapInfo info;
        std::vector<Bytes> rowChunks;
        Bytes topDownPixels;
    };
    // p0 ... p8 as 10, 11, ... 18.
    const Case cases[] = {
        {"WidthThreeStrideFour", {.width = 3, .height = 2, .imageSize = 8}, {countingBytes(9, 10), {}},
         {15, 16, 17, 11, 12, 13}},
        {"WidthFourUsesTheExtraByte", {.width = 4, .height = 2, .imageSize = 8}, {countingBytes(9, 10), {}},
         {15, 16, 17, 18, 11, 12, 13, 14}},
        {"RowsSpreadOverChunks", {.width = 4, .height = 2, .imageSize = 8}, {countingBytes(3, 10), countingBytes(6, 13), {}},
         {15, 16, 17, 18, 11, 12, 13, 14}},
        {"PiecesEndInsideRowsAndPadding", {.width = 3, .height = 2, .imageSize = 8},
         {countingBytes(1, 10), countingBytes(2, 11), countingBytes(3, 13), countingBytes(3, 16), {}},
         {15, 16, 17, 11, 12, 13}},
        {"LastChunkIsNotUsed", {.width = 4, .height = 2, .imageSize = 8}, {countingBytes(6, 10), countingBytes(3, 16)},
         {15, 0, 0, 0, 11, 12, 13, 14}},
        {"MissingBytesAreZero", {.width = 4, .height = 2, .imageSize = 8}, {countingBytes(8, 10), {}},
         {15, 16, 17, 0, 11, 12, 13, 14}},
        {"BytesBeyondTheBufferAreDropped", {.width = 4, .height = 2, .imageSize = 4}, {countingBytes(9, 10), {}},
         {0, 0, 0, 0, 11, 12, 13, 14}},
        {"NegativeImageSizeGathersNothing", {.width = 2, .height = 1, .imageSize = 0xFFFFFFFF}, {countingBytes(9, 10), {}},
         {0, 0}},
        {"CompressionIsIgnored", {.width = 1, .height = 1, .compression = 1, .imageSize = 4}, {{0, 9}, {}}, {9}},
        {"ZeroWidth", {.width = 0, .height = 3, .imageSize = 0}, {countingBytes(9), {}}, {}},
        {"ZeroHeight", {.width = 5, .height = 0, .imageSize = 0}, {countingBytes(9), {}}, {}},
        {"HeaderOnly", {.width = 2, .height = 2, .imageSize = 8}, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(imageFile(42, c.info, c.rowChunks));
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-bmp-42.bmp"});
        EXPECT_EQ(ripped->read("-bmp-42.bmp"), ScriptBuild::bmpFile(c.info.width, c.info.height, colours,
                                                                    c.topDownPixels));
    }
}

TEST(BitmapRip, ReservedColourBytesNeverReachTheFile)
{
    const BitmapInfo info{.width = 1, .height = 1, .imageSize = 4};
    const auto ripped = rip(imageFile(0xFFFFFFFB, info, {{0, 3}, {}}, 0xAB));
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-bmp--5.bmp"});
    EXPECT_EQ(ripped->read("-bmp--5.bmp"), ScriptBuild::bmpFile(1, 1, ScriptBuild::distinctColours(), {3}));
}

TEST(BitmapRip, UnexpectedHeadersEndTheRunBeforeAnyFile)
{
    struct Case {
        const char* name;
        BitmapInfo info;
        const char* err;
    };
    const Case cases[] = {
        {"TwoPlanes", {.width = 1, .height = 1, .planes = 2, .bitsPerPixel = 8}, "Error: unexpected image compression\n"},
        {"FourBits", {.width = 1, .height = 1, .planes = 1, .bitsPerPixel = 4}, "Error: unexpected image bpp\n"},
        {"PlanesComeFirst", {.width = 1, .height = 1, .planes = 2, .bitsPerPixel = 4},
         "Error: unexpected image compression\n"},
        {"NegativeWidth", {.width = -1, .height = 1}, "Error: unexpected image size\n"},
        {"NegativeHeight", {.width = 1, .height = -4}, "Error: unexpected image size\n"},
        {"TooManyCells", {.width = 65536, .height = 32768}, "Error: unexpected image size\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(imageFile(1, c.info, {{1, 2, 3}, {}}));
        EXPECT_EQ(ripped->result.status, 3);
        EXPECT_EQ(ripped->result.err, c.err);
        EXPECT_TRUE(ripped->outputs().empty());
    }
}

// The line quotes the name with its bytes outside printable ASCII escaped.
TEST(BitmapRip, UnwritableFileIsAnErrorLineAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        std::string base;  // in a folder that does not exist
        std::string shown; // the file's name as the line shows it
    };
    const Case cases[] = {
        {"MissingFolder", "missing/out", "missing/out-bmp-1.bmp"},
        {"ControlBytesInTheName", "missing\x01\n/out", "missing\\x01\\x0a/out-bmp-1.bmp"},
    };
    const BitmapInfo info{.width = 1, .height = 1, .imageSize = 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string input = dir.write("in.si", imageFile(1, info, {{0, 3}, {}}));
        const auto result = TestSupport::runTarnex({input, "-o", dir.file(c.base)});
        EXPECT_EQ(result.status, 6);
        EXPECT_EQ(result.err, "Error: output files not written: 1\n");
        EXPECT_EQ(withoutElapsed(result.out),
                  "Input file: in.si\nERROR: Could not write file " + dir.file(c.shown) + "\n");
    }
}
