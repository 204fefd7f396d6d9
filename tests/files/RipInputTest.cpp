#include "builder/ByteHelpers.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/Exceptions.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using RipUtil::RipInput;
using TestSupport::Bytes;
using TestSupport::TempDir;

namespace {

Bytes countingBytes(size_t count)
{
    // 1, 2, 3, ...: no byte of the file is 0, so zero filling shows.
    return ScriptBuild::countingBytes(count, 1);
}

// One step of a walk over the input, and what it gives: the bytes read (read
// and readAvailable), the position and the end flag after it.
struct Step {
    enum class Kind { read, readAvailable, skip, skipBack, seekTo, rewind, reopen } kind;
    int32_t count = 0;
};

std::string walk(RipInput& input, const std::vector<Step>& steps)
{
    std::string trace;
    for (const Step& step : steps) {
        Bytes bytes;
        switch (step.kind) {
        case Step::Kind::read:
            bytes.resize(static_cast<size_t>(std::max(step.count, 0)), 0xEE);
            input.read(step.count, bytes.data());
            break;
        case Step::Kind::readAvailable: {
            const auto view = input.readAvailable(step.count);
            bytes.assign(view.begin(), view.end());
            break;
        }
        case Step::Kind::skip:
            input.skip(step.count);
            break;
        case Step::Kind::skipBack:
            input.skipBack(step.count);
            break;
        case Step::Kind::seekTo:
            input.seekTo(step.count);
            break;
        case Step::Kind::rewind:
            input.rewind();
            break;
        case Step::Kind::reopen:
            input.reopen();
            break;
        }
        for (const uint8_t byte : bytes) {
            trace += std::to_string(byte) + ",";
        }
        trace += " @" + std::to_string(input.position()) + (input.atEnd() ? " end" : "") + "\n";
    }
    return trace;
}

} // namespace


TEST(RipInput, EmptyFileOpensAtZeroAndSkipLeavesAtEndClear)
{
    TempDir dir;
    RipInput input(dir.write("empty", {}));
    EXPECT_EQ(input.size(), 0);
    EXPECT_EQ(input.position(), 0);
    EXPECT_FALSE(input.atEnd());
    input.skip(5);
    EXPECT_EQ(input.position(), 0);
    EXPECT_FALSE(input.atEnd());
}

TEST(RipInput, AtEndIsStickyUntilRewind)
{
    TempDir dir;
    RipInput input(dir.write("f", countingBytes(10)));
    input.skip(10);
    EXPECT_EQ(input.position(), 10);
    EXPECT_TRUE(input.atEnd());
    input.skipBack(1);
    EXPECT_EQ(input.position(), 9);
    EXPECT_TRUE(input.atEnd());
    input.seekTo(0);
    EXPECT_EQ(input.position(), 0);
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(input.rewind(), 0);
    EXPECT_FALSE(input.atEnd());
    EXPECT_EQ(input.size(), 10);
}

TEST(RipInput, MovesAreClamped)
{
    TempDir dir;
    RipInput input(dir.write("f", countingBytes(10)));
    input.skip(4);
    input.skipBack(100);
    EXPECT_EQ(input.position(), 0);
    EXPECT_FALSE(input.atEnd());
    input.seekTo(-5);
    EXPECT_EQ(input.position(), 0);
    input.seekTo(int64_t{1} << 40);
    EXPECT_EQ(input.position(), 10);
    EXPECT_TRUE(input.atEnd());
    input.rewind();
    input.skip(0);
    input.skip(-3);
    input.skipBack(-3);
    EXPECT_EQ(input.position(), 0);
    input.seekTo(7);
    EXPECT_EQ(input.position(), 7);
    EXPECT_FALSE(input.atEnd());
}

TEST(RipInput, ReadCopiesInFileOrderAndSetsAtEndOnlyAtTheEnd)
{
    TempDir dir;
    RipInput input(dir.write("f", countingBytes(6)));
    uint8_t out[4] = {};
    input.read(4, out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(input.atEnd());
    input.read(2, out);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{5, 6}));
    EXPECT_TRUE(input.atEnd());
}

TEST(RipInput, ReadPastTheEndZeroFillsAndSetsAtEnd)
{
    TempDir dir;
    RipInput input(dir.write("f", countingBytes(6)));
    input.seekTo(4);
    uint8_t out[5] = {9, 9, 9, 9, 9};
    input.read(5, out);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{5, 6, 0, 0, 0}));
    EXPECT_EQ(input.position(), 6);
    EXPECT_TRUE(input.atEnd());

    // Already at the end: nothing is left to copy, and the bytes are still defined.
    uint8_t more[2] = {9, 9};
    input.read(2, more);
    EXPECT_EQ(Bytes(more, more + 2), (Bytes{0, 0}));
    EXPECT_EQ(input.position(), 6);
}

TEST(RipInput, ReadAvailableNeverInventsBytes)
{
    TempDir dir;
    RipInput input(dir.write("f", countingBytes(6)));
    input.seekTo(3);
    const auto view = input.readAvailable(10);
    EXPECT_EQ(Bytes(view.begin(), view.end()), (Bytes{4, 5, 6}));
    EXPECT_EQ(input.position(), 6);
    EXPECT_TRUE(input.atEnd());
    EXPECT_TRUE(input.readAvailable(3).empty());
    EXPECT_TRUE(input.readAvailable(-1).empty());
}


// A file read a window at a time reads exactly as the same bytes held in
// memory, whatever the window's size: every walk crosses window edges.
TEST(RipInput, WindowEdgesReadAsTheWholeFile)
{
    using Kind = Step::Kind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"ReadsAcrossABoundary", {{Kind::read, 3}, {Kind::read, 3}, {Kind::read, 5}, {Kind::readAvailable, 6}}},
        {"SkipsAcrossABoundary", {{Kind::read, 2}, {Kind::skip, 5}, {Kind::read, 4}, {Kind::skip, 9}, {Kind::read, 2}}},
        {"ReadLargerThanTheWindow", {{Kind::skip, 1}, {Kind::read, 23}, {Kind::readAvailable, 30}, {Kind::read, 2}}},
        {"TheLastByte", {{Kind::seekTo, 39}, {Kind::read, 1}, {Kind::seekTo, 39}, {Kind::readAvailable, 1},
                         {Kind::seekTo, 38}, {Kind::read, 4}}},
        {"SkipBackOverABoundary", {{Kind::seekTo, 17}, {Kind::read, 2}, {Kind::skipBack, 9}, {Kind::read, 6},
                                   {Kind::skipBack, 40}, {Kind::readAvailable, 3}}},
        {"BackwardsByteByByte", {{Kind::seekTo, 12}, {Kind::read, 1}, {Kind::skipBack, 2}, {Kind::read, 1},
                                 {Kind::skipBack, 2}, {Kind::read, 1}, {Kind::skipBack, 2}, {Kind::read, 1}}},
        {"Rewind", {{Kind::seekTo, 40}, {Kind::read, 2}, {Kind::rewind}, {Kind::read, 5}, {Kind::skip, 30},
                    {Kind::reopen}, {Kind::readAvailable, 40}}},
    };
    TempDir dir;
    const Bytes content = countingBytes(40);
    const std::string path = dir.write("f", content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RipInput inMemory("memory", content);
        const std::string expected = walk(inMemory, c.steps);
        for (const int32_t window : {1, 2, 3, 4, 7, 8, 16, 39, 40, 64}) {
            SCOPED_TRACE("window " + std::to_string(window));
            RipInput input(path, window);
            EXPECT_EQ(walk(input, c.steps), expected);
        }
    }
}

// The file is cut short while it is read: the bytes that vanished read as
// past the end, never as a crash, and the input ends where they ran out.
TEST(RipInput, BytesThatVanishReadAsPastTheEnd)
{
    struct Case {
        const char* name;
        uintmax_t cutTo;
        std::string trace; // of reading 4 bytes at a time from 8, after the cut
        int32_t size;
    };
    // The window of 8 bytes from 8 is read after the cut: a cut inside it
    // shows at once, one at its end only when the next window finds nothing.
    // A cut before the position leaves nothing more to read there.
    const Case cases[] = {
        {"InsideTheNextWindow", 13, "9,10,11,12, @12\n13,0,0,0, @13 end\n @13 end\n", 13},
        {"AtTheWindowsEnd", 16, "9,10,11,12, @12\n13,14,15,16, @16\n @16 end\n", 16},
        {"BeforeThePosition", 4, "0,0,0,0, @8 end\n0,0,0,0, @8 end\n @8 end\n", 8},
        {"ToNothing", 0, "0,0,0,0, @8 end\n0,0,0,0, @8 end\n @8 end\n", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("f", countingBytes(40));
        RipInput input(path, 8);
        Bytes first(8);
        input.read(8, first.data());
        EXPECT_EQ(first, countingBytes(8));
        std::filesystem::resize_file(path, c.cutTo);
        using Kind = Step::Kind;
        EXPECT_EQ(walk(input, {{Kind::read, 4}, {Kind::read, 4}, {Kind::readAvailable, 4}}), c.trace);
        EXPECT_EQ(input.size(), c.size);
        // Read again, the start holds what the file still holds.
        input.seekTo(0);
        input.read(8, first.data());
        Bytes left = countingBytes(std::min<size_t>(c.cutTo, 8));
        left.resize(8, 0);
        EXPECT_EQ(first, left);
    }
}

// A copy into an output file, reading the source past the cursor, finds the
// file cut short before the cursor's position: the cursor then stands at the
// new end, reads as past it and moves back from there.
TEST(RipInput, ACopyThatFindsTheFileShorterLeavesTheCursorAtTheEnd)
{
    TempDir dir;
    const std::string path = dir.write("f", countingBytes(100));
    RipInput input(path, 8);
    input.seekTo(90);
    std::filesystem::resize_file(path, 20);
    RipUtil::Outputs outputs;
    RipUtil::OutputFile copy = outputs.create(dir.file("copy"));
    const RipUtil::InputRun run{0, 40};
    copy.copyFrom(input.source(), std::span(&run, 1));
    ASSERT_TRUE(copy.close());
    Bytes expected = countingBytes(20);
    expected.resize(40, 0);
    EXPECT_EQ(TestSupport::readFile(dir.file("copy")), expected);

    EXPECT_EQ(input.size(), 20);
    using Kind = Step::Kind;
    EXPECT_EQ(walk(input, {{Kind::read, 2}, {Kind::skipBack, 5}, {Kind::read, 2}}),
              "0,0, @20 end\n @15 end\n16,17, @17 end\n");
}

// A large file read in windows: every byte reads as in the file, in a second
// pass as in the first.
TEST(RipInput, LargeFileReadsTheSameInEveryPass)
{
    TempDir dir;
    constexpr size_t fileSize = 40u << 20;
    Bytes content(fileSize);
    for (size_t i = 0; i < fileSize; ++i) {
        content[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    }
    const std::string path = dir.write("large", content);

    RipInput input(path);
    for (int pass = 0; pass < 2; ++pass) {
        input.seekTo(0);
        size_t at = 0;
        bool same = true;
        while (at < fileSize) {
            const auto view = input.readAvailable(1 << 16);
            same = same && std::equal(view.begin(), view.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
            at += view.size();
        }
        EXPECT_TRUE(same) << "pass " << pass;
        EXPECT_EQ(at, fileSize);
    }
}

TEST(RipInput, MissingFileThrowsWithItsPath)
{
    TempDir dir;
    const std::string missing = dir.file("missing.si");
    try {
        RipInput input(missing);
        FAIL() << "opened a missing file";
    } catch (const RipUtil::FileOpenException& failure) {
        EXPECT_EQ(failure.fileName, missing);
    }
    EXPECT_THROW(RipInput{dir.path().string()}, RipUtil::FileOpenException);
}

// A FIFO gives its bytes once, so the path is never opened a second time: a
// rewind (or a reopen, its older name) after the name is gone still reads the
// file opened at first.
TEST(RipInput, RewindKeepsTheFileOpenedAtFirst)
{
    TempDir dir;
    const std::string path = dir.write("f", countingBytes(3));
    RipInput input(path);
    input.skip(3);
    std::error_code error;
    const bool removed = std::filesystem::remove(path, error);
#if defined(_WIN32)
    // Windows keeps the input from being removed (or renamed) while it is
    // read, so no other file can take its name meanwhile.
    EXPECT_FALSE(removed);
#else
    EXPECT_TRUE(removed);
#endif
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "reopen" : "rewind");
        EXPECT_EQ(older ? input.reopen() : input.rewind(), 0);
        EXPECT_FALSE(input.atEnd());
        uint8_t out[3] = {};
        input.read(3, out);
        EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
        EXPECT_TRUE(input.atEnd());
    }
}

TEST(RipInput, InMemoryInputBehavesLikeAFile)
{
    const Bytes bytes = countingBytes(4);
    RipInput input("memory.si", bytes);
    EXPECT_EQ(input.size(), 4);
    EXPECT_EQ(input.path(), "memory.si");
    uint8_t out[6] = {};
    input.read(6, out);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 2, 3, 4, 0, 0}));
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(input.reopen(), 0);
    EXPECT_FALSE(input.atEnd());
}
