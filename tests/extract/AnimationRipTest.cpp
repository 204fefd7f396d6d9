#include "builder/FlcEncoding.h"
#include "builder/ScriptBuilder.h"
#include "files/Outputs.h"
#include "tests/GifReader.h"
#include "tests/TestSupport.h"
#include "media/PalettedImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using LegoIsland::ObjectType;
using LegoIsland::typeCode;
using ScriptBuild::animationHeaderMedia;
using ScriptBuild::animationMedia;
using TestSupport::Bytes;
using ScriptBuild::Colour;
using ScriptBuild::DataShape;
using ScriptBuild::DeltaPackets;
using ScriptBuild::encodeByteRun;
using ScriptBuild::firstFrameMedia;
using ScriptBuild::laterFrameMedia;
using ScriptBuild::ObjectShape;
using ScriptBuild::Picture;
using TestSupport::readFile;
using TestSupport::readText;
using TestSupport::RunResult;
using TestSupport::runTarnex;
using ScriptBuild::ScriptBuilder;
using ScriptBuild::StreamShape;
using TestSupport::TempDir;

namespace {

constexpr uint32_t animationId = 7;

const std::vector<Colour> colours = {
    {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120},
};

// The two kinds of animation object, told apart by the header chunk.
struct Kind {
    const char* name;
    bool flc;
    const char* option;
    const char* suffix;
};

const Kind flcKind{"Flc", true, "--enable_partial_flc", "flc"};
const Kind phonemeKind{"Phoneme", false, "--enable_partial_phoneme", "phoneme"};
const Kind kinds[] = {flcKind, phonemeKind};

// A script file with one animation object (type 3) whose data chunks carry `media`.
Bytes animationFile(const std::vector<Bytes>& media, uint32_t id = animationId)
{
    StreamShape stream{.object = ObjectShape{.typeId = typeCode(ObjectType::movingPicture), .objectId = id}};
    for (const Bytes& payload : media) {
        stream.chunks.push_back(DataShape{.objectId = id, .payload = payload});
    }
    return ScriptBuilder::scriptFile({stream});
}

// Runs the program on `file`, written as "in.si" (or `inputName`) into `dir`,
// with the output base "out" there.
RunResult ripInto(const TempDir& dir, const Bytes& file, const std::vector<std::string>& options,
                  const std::string& inputName = "in.si")
{
    std::vector<std::string> args{dir.write(inputName, file), "-o", dir.file("out")};
    args.insert(args.end(), options.begin(), options.end());
    return runTarnex(args);
}

RunResult ripInto(const TempDir& dir, const Bytes& file, const char* option, const std::string& inputName = "in.si")
{
    return ripInto(dir, file, std::vector<std::string>{option}, inputName);
}

// The file an 8-bit BMP writer makes of `picture` with the test palette.
Bytes bmpOf(const Picture& picture)
{
    Writers::PalettedImage image(picture.width, picture.height);
    EXPECT_EQ(picture.cells.size(), image.cells().size());
    std::copy(picture.cells.begin(), picture.cells.end(), image.cells().begin());
    Writers::Palette palette;
    for (size_t i = 0; i < colours.size(); ++i) {
        palette.set(static_cast<int32_t>(i),
                    uint32_t{colours[i].blue} << 16 | uint32_t{colours[i].green} << 8 | colours[i].red);
    }
    image.setPalette(palette);
    TempDir scratch;
    RipUtil::Outputs outputs;
    EXPECT_TRUE(Writers::writeBmp(image, outputs.create(scratch.file("expected.bmp"))));
    return readFile(scratch.file("expected.bmp"));
}

std::string frameName(const Kind& kind, int frame)
{
    return std::string("out-") + kind.suffix + "-7-" + std::to_string(frame) + ".bmp";
}

void expectFrames(const TempDir& dir, const Kind& kind, const std::vector<std::pair<int, Picture>>& frames)
{
    for (const auto& [frame, picture] : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(readFile(dir.file(frameName(kind, frame))), bmpOf(picture));
    }
}

std::string gifName(const Kind& kind, const std::string& id = "7")
{
    return std::string("out-") + kind.suffix + "-" + id + ".gif";
}

// The animation's GIF as a player shows it: the screen after each frame is
// the next of `pictures`, each shown for `delay` hundredths of a second, with
// the test palette (the rest of the table black), looping for ever.
void expectGif(const TempDir& dir, const Kind& kind, const std::vector<Picture>& pictures, uint16_t delay = 10)
{
    TestSupport::GifSeen gif;
    ASSERT_NO_THROW(gif = TestSupport::decodeGif(readFile(dir.file(gifName(kind)))));
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(gif.width, pictures[0].width);
    EXPECT_EQ(gif.height, pictures[0].height);
    Bytes table(768, 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        table[3 * i] = colours[i].red;
        table[3 * i + 1] = colours[i].green;
        table[3 * i + 2] = colours[i].blue;
    }
    EXPECT_EQ(gif.colourTable, table);
    EXPECT_EQ(gif.loopCount, std::optional<uint16_t>(0));
    ASSERT_EQ(gif.frames.size(), pictures.size());
    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE("GIF frame " + std::to_string(k + 1));
        EXPECT_EQ(gif.frames[k].screen, pictures[k].cells);
        EXPECT_EQ(gif.frames[k].delay, delay);
    }
}

// A picture of `width` x `height` cells of one value.
Picture solid(int32_t width, int32_t height, uint8_t value)
{
    return Picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, value)};
}

} // namespace

TEST(AnimationRip, FramesNamedByObjectAndChunkPosition)
{
    const Picture picture = solid(2, 1, 1);
    const Bytes header = animationHeaderMedia(2, 1, true);
    const Bytes phonemeHeader = animationHeaderMedia(2, 1, false);
    const Bytes first = firstFrameMedia(colours, encodeByteRun(picture));
    const Bytes later = laterFrameMedia(DeltaPackets().leadingSkip(0).literal(0, {2, 3}).bytes(), 1, 0);
    // A chunk of data size 38 (24 media bytes) has a body of 38: no frame. One
    // of data size 39 is padded to a body of 40 and read as a frame; what it
    // reads past its own data (the next chunk's head and header) states no packets.
    const Bytes body38(24, 0);
    const Bytes body40(25, 0);
    const Bytes body20(6, 0);
    struct Case {
        const char* name;
        const char* option;
        uint32_t id;
        std::vector<Bytes> media;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"FlcFirstAndLaterFrames",
         "--enable_partial_flc",
         7,
         {header, first, later, later, {}},
         {"out-flc-7-1.bmp", "out-flc-7-2.bmp", "out-flc-7-3.bmp"}},
        {"FlcOnlyOption", "--flconly", 7, {header, first, later, {}}, {"out-flc-7-1.bmp", "out-flc-7-2.bmp"}},
        {"NegativeId", "--enable_partial_flc", 0xFFFFFFFF, {header, first, {}}, {"out-flc--1-1.bmp"}},
        {"SmallBodyPassedOver",
         "--enable_partial_flc",
         7,
         {header, first, later, body38, later, {}},
         {"out-flc-7-1.bmp", "out-flc-7-2.bmp", "out-flc-7-4.bmp"}},
        {"BodyOfFortyIsAFrame",
         "--enable_partial_flc",
         7,
         {header, first, later, body40, later, {}},
         {"out-flc-7-1.bmp", "out-flc-7-2.bmp", "out-flc-7-3.bmp", "out-flc-7-4.bmp"}},
        {"LastChunkNeverRead", "--enable_partial_flc", 7, {header, first, later}, {"out-flc-7-1.bmp"}},
        {"TwoChunksGiveFirstFrame", "--enable_partial_flc", 7, {header, first}, {"out-flc-7-1.bmp"}},
        {"OneChunkGivesNothing", "--enable_partial_flc", 7, {header}, {}},
        {"PhonemeFrames",
         "--enable_partial_phoneme",
         12,
         {phonemeHeader, first, later, later, {}},
         {"out-phoneme-12-1.bmp", "out-phoneme-12-2.bmp", "out-phoneme-12-3.bmp"}},
        {"PhonemeSmallBodyPassedOver",
         "--enable_partial_phoneme",
         12,
         {phonemeHeader, first, later, later, body20, {}},
         {"out-phoneme-12-1.bmp", "out-phoneme-12-2.bmp", "out-phoneme-12-3.bmp"}},
        {"PhonemeOneChunkGivesNothing", "--enable_partial_phoneme", 12, {phonemeHeader}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RunResult run = ripInto(dir, animationFile(c.media, c.id), c.option);
        EXPECT_EQ(run.status, 0);
        std::vector<std::string> expected{"in.si"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        expected.push_back("out-log.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.names(), expected);
        EXPECT_EQ(readText(dir.file("out-log.txt")), "");
    }
}

TEST(FlcRip, LaterFramesBuildOnThePictureBeforeThem)
{
    // Frame 1: rows 1 2 3 0 and 2 2 2 2, top row first.
    const Bytes firstRows{0, 0xFC, 1, 2, 3, 0, 0, 4, 2};
    // Frame 2 starts at column 1 of row 0; frame 4 ends row 0 at once and
    // writes one word at column 2 of row 1.
    const Bytes frame2 = DeltaPackets().leadingSkip(1).literal(0, {3, 3}).bytes();
    const Bytes frame4 = DeltaPackets().leadingSkip(0).endLine().repeat(2, 1, 0, 1).bytes();
    const std::vector<Bytes> media{animationHeaderMedia(4, 2, true), firstFrameMedia(colours, firstRows),
                                   laterFrameMedia(frame2), Bytes(10, 0), laterFrameMedia(frame4), {}};
    TempDir dir;
    ASSERT_EQ(ripInto(dir, animationFile(media), {flcKind.option, "--gif"}).status, 0);
    const Picture first{4, 2, {1, 2, 3, 0, 2, 2, 2, 2}};
    const Picture second{4, 2, {1, 3, 3, 0, 2, 2, 2, 2}};
    const Picture fourth{4, 2, {1, 3, 3, 0, 2, 2, 1, 0}};
    expectFrames(dir, flcKind, {{1, first}, {2, second}, {4, fourth}});
    EXPECT_FALSE(TestSupport::fileExists(dir.file(frameName(flcKind, 3))));
    // The chunk that holds no frame has no place in the GIF either.
    expectGif(dir, flcKind, {first, second, fourth});
}

TEST(PhonemeRip, LaterFramesChangeCountedRowsOfTheCurrentPicture)
{
    // Frame 1, bottom row first: row 2 is 1 1 1 1, row 1 2 2 2 2, row 0 3 3 3 3.
    const Bytes firstRows{0, 4, 1, 0, 4, 2, 0, 4, 3};
    // Frame 2 changes one row right above the bottom (line count 1, offset 0);
    // frame 3 nothing (line count 0); frame 4 two rows one above the bottom row.
    const Bytes frame2 = DeltaPackets().leadingSkip(1).literal(0, {5, 6}).bytes();
    const Bytes frame4 = DeltaPackets().leadingSkip(0).literal(0, {7, 7}).endLine().repeat(2, 6, 5, 1).bytes();
    const std::vector<Bytes> media{animationHeaderMedia(4, 3, false), firstFrameMedia(colours, firstRows),
                                   laterFrameMedia(frame2, 1, 0), laterFrameMedia(frame2, 0, 0),
                                   laterFrameMedia(frame4, 2, 1), {}};
    TempDir dir;
    ASSERT_EQ(ripInto(dir, animationFile(media), {phonemeKind.option, "--gif"}).status, 0);
    const Picture first{4, 3, {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}};
    const Picture second{4, 3, {3, 3, 3, 3, 2, 2, 2, 2, 1, 5, 6, 1}};
    const Picture fourth{4, 3, {3, 3, 6, 5, 7, 7, 2, 2, 1, 5, 6, 1}};
    expectFrames(dir, phonemeKind, {{1, first}, {2, second}, {3, second}, {4, fourth}});
    // A frame that changes nothing still takes its place and its time.
    expectGif(dir, phonemeKind, {first, second, second, fourth});
}

TEST(PhonemeRip, RowsPlacedByLineCountAndOffsetWord)
{
    // Four lines, each given one literal pair: the first line decoded gets 1 1,
    // the next 2 2, and so on.
    const Bytes packets = DeltaPackets()
                              .leadingSkip(0)
                              .literal(0, {1, 1})
                              .endLine()
                              .literal(0, {2, 2})
                              .endLine()
                              .literal(0, {3, 3})
                              .endLine()
                              .literal(0, {4, 4})
                              .bytes();
    struct Case {
        const char* name;
        uint16_t lineCount;
        uint16_t offsetWord;
        // Row of the picture (32 rows) that each line lands on, -1 for none.
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"BottomRows", 4, 0, {31, 30, 29, 28}},
        {"TwoAboveBottom", 4, 2, {29, 28, 27, 26}},
        {"MinusTwoAsSigned16Bit", 4, 0xFFFE, {29, 28, 27, 26}},
        {"PartlyAboveThePicture", 4, 30, {1, 0, -1, -1}},
        {"MostNegativeOffset", 4, 0x8000, {-1, -1, -1, -1}},
        {"LargestPositiveOffset", 4, 0x7FFF, {-1, -1, -1, -1}},
        {"LineCountZero", 0, 0, {-1, -1, -1, -1}},
        {"LineCountPastTheTop", 40, 0, {31, 30, 29, 28}},
        {"TwoLinesOnly", 2, 0, {31, 30, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture blank = solid(2, 32, 0);
        const std::vector<Bytes> media{animationHeaderMedia(2, 32, false),
                                       firstFrameMedia(colours, encodeByteRun(blank, true)),
                                       laterFrameMedia(packets, c.lineCount, c.offsetWord), {}};
        TempDir dir;
        ASSERT_EQ(ripInto(dir, animationFile(media), phonemeKind.option).status, 0);
        Picture expected = blank;
        for (size_t line = 0; line < c.rows.size(); ++line) {
            if (c.rows[line] >= 0) {
                const auto cell = static_cast<size_t>(c.rows[line]) * 2;
                expected.cells[cell] = expected.cells[cell + 1] = static_cast<uint8_t>(line + 1);
            }
        }
        expectFrames(dir, phonemeKind, {{1, blank}, {2, expected}});
    }
}

TEST(AnimationRip, FrameDataLimitedByStatedSizeAndInput)
{
    // One row, so that top-down and bottom-up rows agree: frame 1 is 1 2 3 and
    // frame 2 writes 5 6 at its start.
    const Bytes firstRows{0, 0xFD, 1, 2, 3};
    const Bytes packets{0, 1, 5, 6};
    struct Case {
        const char* name;
        std::optional<uint32_t> firstSize;
        std::optional<uint32_t> laterSize;
        std::vector<uint8_t> frame1;
        std::vector<uint8_t> frame2;
    };
    const Case cases[] = {
        {"SizesAsStored", {}, {}, {1, 2, 3}, {5, 6, 3}},
        {"FirstBelowItsHeader", 5, {}, {0, 0, 0}, {5, 6, 0}},
        {"FirstJustItsHeader", 6, {}, {0, 0, 0}, {5, 6, 0}},
        {"FirstCutsLiteral", 9, {}, {1, 0, 0}, {5, 6, 0}},
        {"FirstNegative", 0x80000000, {}, {0, 0, 0}, {5, 6, 0}},
        {"FirstMinusOne", 0xFFFFFFFF, {}, {0, 0, 0}, {5, 6, 0}},
        {"LaterBelowItsHeader", {}, 9, {1, 2, 3}, {1, 2, 3}},
        {"LaterCutsLiteral", {}, 13, {1, 2, 3}, {5, 2, 3}},
        {"LaterNegative", {}, 0xFFFFFFF6, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + c.name);
            const std::vector<Bytes> media{animationHeaderMedia(3, 1, kind.flc),
                                           firstFrameMedia(colours, firstRows, c.firstSize),
                                           laterFrameMedia(packets, 1, 0, c.laterSize), {}};
            TempDir dir;
            ASSERT_EQ(ripInto(dir, animationFile(media), kind.option).status, 0);
            expectFrames(dir, kind, {{1, Picture{3, 1, c.frame1}}, {2, Picture{3, 1, c.frame2}}});
        }
    }
}

TEST(AnimationRip, FirstFrameDataEndsWithTheInput)
{
    // Chunk 1 is the last bytes of the file; its sub-record claims far more.
    const Bytes firstRows{0, 0xFC, 1, 2};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<Bytes> media{animationHeaderMedia(4, 1, kind.flc),
                                       firstFrameMedia(colours, firstRows, 100000)};
        TempDir dir;
        ASSERT_EQ(ripInto(dir, animationFile(media), kind.option).status, 0);
        expectFrames(dir, kind, {{1, Picture{4, 1, {1, 2, 0, 0}}}});
    }
}

TEST(AnimationRip, ImageTooLargeEndsTheRun)
{
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<Bytes> media{animationHeaderMedia(65535, 65535, kind.flc),
                                       firstFrameMedia(colours, Bytes{0, 1, 1}), {}};
        TempDir dir;
        const RunResult run = ripInto(dir, animationFile(media), kind.option);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "Error: unexpected image size\n");
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.si", "out-log.txt"}));
    }
}

TEST(AnimationRip, FrameThatCannotBeWrittenIsLoggedAndSkipped)
{
    const Bytes frame2 = DeltaPackets().leadingSkip(0).literal(0, {1, 2}).bytes();
    const Bytes frame3 = DeltaPackets().leadingSkip(2).literal(0, {3, 4}).bytes();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<Bytes> media{animationHeaderMedia(4, 1, kind.flc),
                                       firstFrameMedia(colours, encodeByteRun(solid(4, 1, 0))),
                                       laterFrameMedia(frame2, 1, 0), laterFrameMedia(frame3, 1, 0), {}};
        TempDir dir;
        // A folder in the way of frame 2's file.
        const std::string blocked = dir.file(frameName(kind, 2));
        std::filesystem::create_directory(blocked);
        const RunResult run = ripInto(dir, animationFile(media), {kind.option, "--gif"});
        EXPECT_EQ(run.status, 6);
        EXPECT_TRUE(run.err.ends_with("Error: output files not written: 1\n"));
        EXPECT_EQ(readText(dir.file("out-log.txt")), "ERROR: Could not write file " + blocked + "\r\n");
        EXPECT_NE(run.out.find("ERROR: Could not write file " + blocked + "\n"), std::string::npos);
        expectFrames(dir, kind, {{1, solid(4, 1, 0)}, {3, Picture{4, 1, {1, 2, 3, 4}}}});
        // The GIF shows the frame whose file could not be written.
        expectGif(dir, kind, {solid(4, 1, 0), Picture{4, 1, {1, 2, 0, 0}}, Picture{4, 1, {1, 2, 3, 4}}});
    }
}

TEST(AnimationRip, FrameNamedLikeTheInputLeavesTheInputAlone)
{
    const Bytes frame2 = DeltaPackets().leadingSkip(0).literal(0, {1, 2}).bytes();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes file = animationFile({animationHeaderMedia(2, 1, kind.flc),
                                          firstFrameMedia(colours, encodeByteRun(solid(2, 1, 3))),
                                          laterFrameMedia(frame2, 1, 0), {}});
        TempDir dir;
        const std::string inputName = frameName(kind, 1);
        const RunResult run = ripInto(dir, file, kind.option, inputName);
        EXPECT_EQ(run.status, 6);
        EXPECT_TRUE(run.err.ends_with("Error: output files not written: 1\n"));
        EXPECT_EQ(readFile(dir.file(inputName)), file);
        EXPECT_EQ(readText(dir.file("out-log.txt")), "ERROR: Could not write file " + dir.file(inputName) + "\r\n");
        expectFrames(dir, kind, {{2, Picture{2, 1, {1, 2}}}});
    }
}

TEST(AnimationRip, EncodedAnimationsComeBackFrameByFrame)
{
    // Changes far apart in wide rows, runs of equal pairs, odd-length changes
    // at row ends and rows left alone, over several frames.
    const int32_t width = 301;
    const int32_t height = 6;
    std::vector<Picture> frames{solid(width, height, 0)};
    for (int frame = 1; frame < 5; ++frame) {
        Picture next = frames.back();
        for (int32_t row = 0; row < height; ++row) {
            if ((row + frame) % 3 == 0) {
                continue;
            }
            uint8_t* cells = next.cells.data() + static_cast<size_t>(row) * width;
            cells[(row * 37 + frame * 11) % width] = static_cast<uint8_t>(frame + row);
            cells[width - 1] = static_cast<uint8_t>(frame);
            for (int32_t column = 20 * frame; column < 20 * frame + 9 + row; ++column) {
                cells[column] = static_cast<uint8_t>(frame % 2 == 0 ? column % 2 : 5);
            }
        }
        frames.push_back(next);
    }
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes file = animationFile(animationMedia(kind.flc, colours, frames));
        TempDir dir;
        ASSERT_EQ(ripInto(dir, file, {kind.option, "--gif"}).status, 0);
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(readFile(dir.file(frameName(kind, static_cast<int>(k) + 1))), bmpOf(frames[k]));
        }
        expectGif(dir, kind, frames);
        // Without the series the GIF is the same.
        TempDir gifOnly;
        ASSERT_EQ(ripInto(gifOnly, file, "--gif").status, 0);
        std::vector<std::string> files{"in.si", "out-log.txt", gifName(kind)};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(gifOnly.names(), files);
        EXPECT_EQ(readFile(gifOnly.file(gifName(kind))), readFile(dir.file(gifName(kind))));
    }
}

TEST(AnimationGif, FramesShownForTheHeadersSpeed)
{
    struct Case {
        const char* name;
        uint32_t speed;
        uint16_t delay;
    };
    const Case cases[] = {
        {"SpeedZero", 0, 10},        {"Usual", 80, 8},          {"RoundedToNearest", 125, 13},
        {"AsFastAsViewersGo", 5, 2}, {"TenSeconds", 10000, 1000}, {"AboveTenSeconds", 10001, 10},
        {"Largest", 0xFFFFFFFF, 10},
    };
    const std::vector<Picture> frames{solid(3, 2, 1), solid(3, 2, 2), solid(3, 2, 2)};
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + c.name);
            TempDir dir;
            ASSERT_EQ(ripInto(dir, animationFile(animationMedia(kind.flc, colours, frames, c.speed)), "--gif").status,
                      0);
            expectGif(dir, kind, frames, c.delay);
        }
    }
}

TEST(AnimationGif, SpeedCutOffByTheEndOfTheInput)
{
    // Chunk 0 states 12 bytes, less than its own data chunk header, so the
    // head of chunk 1 follows inside it: chunk 1's object id is read as the
    // frame size (2 x 1). The file ends two bytes into the speed field, whose
    // bytes there (80, 0) would make 80 ms if the missing ones counted as 0.
    constexpr uint32_t id = 2 | 1 << 16;
    ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list(LegoIsland::Tag::MxSt, [&] {
            b.mxSt([&] {
                b.mxOb(ScriptBuild::ObjectShape{.typeId = typeCode(ObjectType::movingPicture), .objectId = id,
                                                .filename = "x"});
                b.list(LegoIsland::Tag::MxDa, [&] {
                    b.head(LegoIsland::Tag::MxCh, 12).u16(0).u32(id).u32(0).u16(0);
                    b.head(LegoIsland::Tag::MxCh, 1000).u16(0).u32(id).u32(0).u16(80);
                });
            });
        });
    });
    TempDir dir;
    const RunResult run = ripInto(dir, b.take(), "--gif");
    EXPECT_EQ(run.status, 0);
    // No palette and no first frame's data: one frame of cells 0, all black.
    TestSupport::GifSeen gif;
    ASSERT_NO_THROW(gif = TestSupport::decodeGif(readFile(dir.file(gifName(phonemeKind, std::to_string(id))))));
    EXPECT_EQ(gif.width, 2);
    EXPECT_EQ(gif.height, 1);
    EXPECT_EQ(gif.colourTable, Bytes(768, 0));
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].screen, (Bytes{0, 0}));
    EXPECT_EQ(gif.frames[0].delay, 10);
}

TEST(AnimationGif, PictureWithoutCellsGetsNoGifAndTheRipGoesOn)
{
    const Bytes later = laterFrameMedia(DeltaPackets().leadingSkip(0).literal(0, {1, 2}).bytes(), 1, 0);
    const Bytes sound = ScriptBuild::waveFormatPayload({});
    for (const Kind& kind : kinds) {
        for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(width) + " x " + std::to_string(height));
            const std::vector<Bytes> media{animationHeaderMedia(static_cast<uint16_t>(width),
                                                                static_cast<uint16_t>(height), kind.flc),
                                           firstFrameMedia(colours, Bytes{0, 2, 1}), later, {}};
            // A sound after the animation.
            StreamShape animation{.object = ObjectShape{.typeId = typeCode(ObjectType::movingPicture), .objectId = 7}};
            StreamShape voice{.object = ObjectShape{.typeId = typeCode(ObjectType::sound), .objectId = 9}};
            for (const Bytes& payload : media) {
                animation.chunks.push_back(DataShape{.objectId = 7, .payload = payload});
            }
            for (const Bytes& payload : {sound, Bytes{1, 2}, Bytes{}}) {
                voice.chunks.push_back(DataShape{.objectId = 9, .payload = payload});
            }
            const Bytes file = ScriptBuilder::scriptFile({animation, voice});
            const std::string error = "ERROR: Picture of object 7 has no cells: no GIF written";

            TempDir gifOnly;
            const RunResult run = ripInto(gifOnly, file, "--gif");
            EXPECT_EQ(run.status, 0);
            EXPECT_NE(run.out.find("Input file: in.si\n" + error + "\n"), std::string::npos) << run.out;
            EXPECT_EQ(readText(gifOnly.file("out-log.txt")), error + "\r\n");
            EXPECT_EQ(gifOnly.names(), (std::vector<std::string>{"in.si", "out-log.txt", "out-wav-9.wav"}));

            // The series shows the empty picture as it always did.
            TempDir both;
            ASSERT_EQ(ripInto(both, file, {kind.option, "--gif"}).status, 0);
            EXPECT_EQ(readText(both.file("out-log.txt")), error + "\r\n");
            std::vector<std::string> files{"in.si", frameName(kind, 1), frameName(kind, 2), "out-log.txt",
                                           "out-wav-9.wav"};
            std::sort(files.begin(), files.end());
            EXPECT_EQ(both.names(), files);
            EXPECT_EQ(readFile(both.file(frameName(kind, 2))).size(), 1078u);
        }
    }
}

TEST(AnimationGif, GifThatCannotBeWrittenIsLoggedAndTheRipGoesOn)
{
    const std::vector<Picture> frames{solid(2, 2, 1), solid(2, 2, 3)};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes file = animationFile(animationMedia(kind.flc, colours, frames));
        {
            // A folder in the way of the GIF; the series is written all the same.
            TempDir dir;
            const std::string blocked = dir.file(gifName(kind));
            std::filesystem::create_directory(blocked);
            const RunResult run = ripInto(dir, file, {"--gif", kind.option});
            EXPECT_EQ(run.status, 6);
            EXPECT_EQ(run.err, "Error: output files not written: 1\n");
            EXPECT_EQ(readText(dir.file("out-log.txt")), "ERROR: Could not write file " + blocked + "\r\n");
            EXPECT_NE(run.out.find("ERROR: Could not write file " + blocked + "\n"), std::string::npos);
            expectFrames(dir, kind, {{1, frames[0]}, {2, frames[1]}});
        }
        {
            // The input itself may carry the GIF's name: it is left as it is.
            TempDir dir;
            const RunResult run = ripInto(dir, file, "--gif", gifName(kind));
            EXPECT_EQ(run.status, 6);
            EXPECT_EQ(run.err, "Error: output files not written: 1\n");
            EXPECT_EQ(readFile(dir.file(gifName(kind))), file);
            EXPECT_EQ(readText(dir.file("out-log.txt")),
                      "ERROR: Could not write file " + dir.file(gifName(kind)) + "\r\n");
        }
    }
}
