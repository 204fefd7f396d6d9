/*
 * Pins down how RipInput moves and reads: the position stays between 0 and the file size, and the
 * at-end flag is kept apart from it. A move or read that reaches the end sets the flag, and going
 * back does not clear it; reopen does. The two ways of reading differ past the end: read fills the
 * rest of the caller's buffer with zeros, readAvailable returns a shorter view. The tests mostly
 * write a file into a TempDir and drive one input over it; the last builds its input from memory.
 */
#include "builder/ByteHelpers.h"
#include "frame/Exceptions.h"
#include "frame/RipInput.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using RipUtil::RipInput;
using TestSupport::Bytes;
using TestSupport::TempDir;

namespace {

// Holds for counts up to 255; a longer run would wrap a byte round to 0.
Bytes countingBytes(size_t count)
{
    // 1, 2, 3, ...: no byte of the file is 0, so zero filling shows.
    return ScriptBuild::countingBytes(count, 1);
}

} // namespace

TEST(RipInput, EmptyFileOpensAtZeroAndSkipLeavesAtEndClear)
{
    TempDir dir;
    RipInput input(dir.write("empty", {}));
    EXPECT_EQ(input.size(), 0);
    EXPECT_EQ(input.position(), 0);
    EXPECT_FALSE(input.atEnd());
    // With nothing to skip the flag stays clear, so reaching the end of an empty file is not
    // reported by a skip.
    input.skip(5);
    EXPECT_EQ(input.position(), 0);
    EXPECT_FALSE(input.atEnd());
}

TEST(RipInput, AtEndIsStickyUntilReopen)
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
    EXPECT_EQ(input.reopen(), 0);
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
    // 2^40 does not fit in 32 bits: cut to that width it would be 0, so landing on 10 shows that
    // the full value is clamped.
    input.seekTo(int64_t{1} << 40);
    EXPECT_EQ(input.position(), 10);
    EXPECT_TRUE(input.atEnd());
    // The seek above left the sticky flag set; without the reopen the last check could not find it
    // clear.
    input.reopen();
    input.skip(0);
    input.skip(-3);
    // Taken as a forward move this would land on 3, so position 0 shows that a negative count does
    // nothing.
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
    // Ends exactly on byte 6 of 6: reaching the end sets the flag, without a byte being asked for
    // beyond it.
    input.read(2, out);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{5, 6}));
    EXPECT_TRUE(input.atEnd());
}

TEST(RipInput, ReadPastTheEndZeroFillsAndSetsAtEnd)
{
    TempDir dir;
    RipInput input(dir.write("f", countingBytes(6)));
    input.seekTo(4);
    // 9 is neither a byte of the file nor 0, so a byte that read left untouched would show.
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

// A large file read while the program holds much memory of its own: the pages
// read are then handed back, and every byte must still read as in the file,
// in a second pass as in the first.
TEST(RipInput, LargeFileReadsTheSameAfterItsPagesAreHandedBack)
{
    TempDir dir;
    constexpr size_t fileSize = 40u << 20;
    Bytes content(fileSize);
    for (size_t i = 0; i < fileSize; ++i) {
        // The first term repeats every 256 bytes; the second shifts it every 4093, so neighbouring
        // pages differ: byte 0 is 0, byte 4096 is 1. Data from a wrong page is thus noticed.
        content[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    }
    const std::string path = dir.write("large", content);
    const Bytes heldMemory(64u << 20, 0x5A);

    RipInput input(path);
    for (int pass = 0; pass < 2; ++pass) {
        input.seekTo(0);
        size_t at = 0;
        bool same = true;
        while (at < fileSize) {
            const auto view = input.readAvailable(1 << 16);
            same = same && std::equal(view.begin(), view.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
            // Advances by what was delivered, which may be less than asked for; the loop needs at
            // least one byte from each call before the end.
            at += view.size();
        }
        EXPECT_TRUE(same) << "pass " << pass;
        EXPECT_EQ(at, fileSize);
    }
    EXPECT_EQ(heldMemory[12345], 0x5A);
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
    // A directory exists but is refused with the same exception as a missing file.
    EXPECT_THROW(RipInput{dir.path().string()}, RipUtil::FileOpenException);
}

// A FIFO gives its bytes once, so the path is never opened a second time: a
// reopen after the name is gone still reads the file opened at first.
TEST(RipInput, ReopenKeepsTheFileOpenedAtFirst)
{
    TempDir dir;
    const std::string path = dir.write("f", countingBytes(3));
    RipInput input(path);
    input.skip(3);
    std::filesystem::remove(path);
    EXPECT_EQ(input.reopen(), 0);
    EXPECT_FALSE(input.atEnd());
    uint8_t out[3] = {};
    input.read(3, out);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{1, 2, 3}));
}

TEST(RipInput, InMemoryInputBehavesLikeAFile)
{
    const Bytes bytes = countingBytes(4);
    // The name is only a label here, as no such file is written. The bytes are declared first and
    // so outlive the input.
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
