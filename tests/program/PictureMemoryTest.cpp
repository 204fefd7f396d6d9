// The memory the pictures of the inputs of one run share: an object waits
// for its share, in the order asked, and one whose pictures alone pass the
// limit ends its input's run with the reason.
#include "files/PictureMemory.h"

#include "builder/FlcEncoding.h"
#include "files/Exceptions.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace RipSupport;
using RipUtil::PictureMemory;
using ScriptBuild::ScriptBuilder;

namespace {

// A still image stating `width` x `height` cells, with as many bytes of rows
// as `rows` gives (the rest of the picture stays 0).
StreamShape stillImage(uint32_t id, int32_t width, int32_t height, size_t rows)
{
    const ScriptBuild::BitmapInfo info{.width = width, .height = height, .imageSize = 0};
    return objectStream(ObjectType::stillImage, id,
                        {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()),
                         countingBytes(rows, static_cast<uint8_t>(id)), {}});
}

// An FLC of `width` x `height` cells whose two later frames change nothing.
StreamShape stillAnimation(uint32_t id, uint16_t width, uint16_t height)
{
    const std::vector<ScriptBuild::Colour> palette(4, ScriptBuild::Colour{});
    std::vector<Bytes> media{ScriptBuild::animationHeaderMedia(width, height, true),
                             ScriptBuild::firstFrameMedia(palette, {}), ScriptBuild::laterFrameMedia({}),
                             ScriptBuild::laterFrameMedia({}), {}};
    return objectStream(ObjectType::movingPicture, id, media);
}

StreamShape sound(uint32_t id)
{
    return objectStream(ObjectType::sound, id, {ScriptBuild::waveFormatPayload({}), countingBytes(3000, 1), {}});
}

} // namespace

// A share that does not fit beside those held waits until they are given
// back, and shares are handed out in the order asked for: a small one asked
// after a large one that waits does not pass it.
TEST(PictureMemory, SharesWaitForRoomInTheOrderAsked)
{
    PictureMemory memory(100, "100");
    std::optional<PictureMemory::Share> first = memory.take(70, "object 1");
    std::atomic<bool> largeServed{false};
    std::atomic<bool> smallServed{false};
    const auto awaitWaiting = [&](uint64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (memory.waiting() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::thread large([&] {
        const PictureMemory::Share share = memory.take(60, "object 2");
        largeServed = true;
    });
    // The large one asks first.
    awaitWaiting(1);
    std::thread small([&] {
        const PictureMemory::Share share = memory.take(10, "object 3");
        smallServed = true;
    });
    awaitWaiting(2);
    // 70 + 10 would fit, but the large one is ahead of it.
    EXPECT_EQ(memory.waiting(), 2u);
    EXPECT_FALSE(largeServed);
    EXPECT_FALSE(smallServed);
    EXPECT_EQ(memory.held(), 70u);
    first.reset();
    large.join();
    small.join();
    EXPECT_TRUE(largeServed && smallServed);
    EXPECT_EQ(memory.waiting(), 0u);
    EXPECT_EQ(memory.held(), 0u);
}

TEST(PictureMemory, ASharePastTheLimitIsRefusedAtOnce)
{
    PictureMemory memory(uint64_t{1} << 30, "1G");
    const PictureMemory::Share held = memory.take(uint64_t{1} << 30, "object 1");
    try {
        memory.take((uint64_t{1} << 30) + 1, "object 9");
        FAIL() << "not refused";
    } catch (const RipUtil::DefaultException& refusal) {
        EXPECT_EQ(refusal.kind, RipUtil::FailureKind::memoryLimit);
        EXPECT_EQ(std::string(refusal.what()),
                  "the pictures of object 9 need 1025M of memory, more than the limit of 1G; raise it with --max-memory");
    }
    EXPECT_EQ(memory.held(), uint64_t{1} << 30);
}

// What an object's pictures need, against --max-memory: a still image one
// byte a cell, an animation as a GIF two; one that alone needs more ends the
// input's run (status 3) after the files before it, before it takes any memory.
TEST(PictureMemory, AnInputWhosePictureAloneNeedsMoreIsRefused)
{
    struct Case {
        const char* name;
        StreamShape picture;
        std::vector<std::string> options;
        int status;
        std::string err;
    };
    const std::string refusal = "Error: the pictures of object 2 \"object\" need ";
    const Case cases[] = {
        // 32768 x 65535 cells from a few kilobytes of file.
        {"StatedStillImage", stillImage(2, 32768, 65535, 5000), {"--max-memory", "1G"}, 3,
         refusal + "2048M of memory, more than the limit of 1G; raise it with --max-memory\n"},
        {"StillImageWithin", stillImage(2, 1024, 1024, 5000), {"--max-memory", "1M"}, 0, ""},
        {"AnimationAsGifCountsTwice", stillAnimation(2, 1024, 1024), {"--gif", "--max-memory", "1M"}, 3,
         refusal + "2M of memory, more than the limit of 1M; raise it with --max-memory\n"},
        {"AnimationAsFramesOnce", stillAnimation(2, 1024, 1024), {"--flc", "--max-memory", "1M"}, 0, ""},
        {"AnimationAsGifWithin", stillAnimation(2, 1024, 1024), {"--gif", "--max-memory", "2M"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string input = dir.write("in.si", ScriptBuilder::scriptFile({sound(1), c.picture}));
        std::vector<std::string> args{"extract", "-q", "-C", dir.file("out")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(input);
        const TestSupport::RunResult run = TestSupport::runTarnex(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(TestSupport::fileExists(dir.file("out/in/in-wav-1.wav")));
        EXPECT_EQ(TestSupport::fileExists(dir.file("out/in/in-bmp-2.bmp")) ||
                      TestSupport::fileExists(dir.file("out/in/in-flc-2.gif")) ||
                      TestSupport::fileExists(dir.file("out/in/in-flc-2-1.bmp")),
                  c.status == 0);
    }
}

// Inputs whose pictures fit only one at a time are all extracted, on as many
// threads, each as it is alone.
TEST(PictureMemory, InputsThatFitOneAtATimeTakeTurns)
{
    TestSupport::TempDir dir;
    std::vector<std::string> inputs;
    for (uint32_t i = 0; i < 6; ++i) {
        inputs.push_back(dir.write("in" + std::to_string(i) + ".si",
                                   ScriptBuilder::scriptFile({stillImage(1, 1024, 1024, 4096 + i), sound(2),
                                                              stillAnimation(3, 700, 700)})));
    }
    const auto extract = [&](const std::string& folder, std::vector<std::string> options) {
        std::vector<std::string> args{"extract", "-q", "--gif", "-C", dir.file(folder)};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), inputs.begin(), inputs.end());
        return TestSupport::runTarnex(args);
    };
    const TestSupport::RunResult alone = extract("alone", {"-j", "1"});
    ASSERT_EQ(alone.status, 0);
    const TestSupport::RunResult turns = extract("turns", {"-j", "6", "--max-memory", "1M"});
    EXPECT_EQ(turns.status, 0);
    EXPECT_EQ(turns.err, "");
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        for (const char* file : {"-bmp-1.bmp", "-wav-2.wav", "-flc-3.gif"}) {
            const std::string name = "/in" + std::to_string(i) + "/in" + std::to_string(i) + file;
            EXPECT_EQ(TestSupport::readFile(dir.file("turns" + name)), TestSupport::readFile(dir.file("alone" + name)));
        }
    }
}
