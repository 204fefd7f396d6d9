/*
 * Checks how raw bytes become chunk heads and how the input moves on from one chunk to the next.
 * The reading tests build bytes with ScriptBuilder, run one reader over a RipInput and compare
 * both the filled record and the state of the input. Reading a head puts the position back where
 * it was, while reading an integer moves it on. Sizes are 32-bit and wrap, so many rows sit at the
 * edges of that range.
 */
#include "builder/ScriptBuilder.h"
#include "script/ChunkHeads.h"

#include <gtest/gtest.h>

#include <string>

using namespace LegoIsland;
using RipUtil::RipInput;
using ScriptBuild::ScriptBuilder;

namespace {

std::string tagText(const char* bytes)
{
    // The length is given because a tag may hold a zero byte; built from the pointer alone, a tag
    // that starts with one would come out empty.
    return std::string(bytes, 4);
}

} // namespace

// All four bytes must match, so "pad " needs its trailing space. The tag goes in as a bare pointer
// without a length, so each row must hold at least four bytes.
TEST(KindOfTag, KnownTagsAndNearMisses)
{
    struct Case {
        const char* name;
        std::string tag;
        ChunkKind kind;
    };
    const Case cases[] = {
        {"Riff", "RIFF", ChunkKind::RIFF},
        {"Omni", "OMNI", ChunkKind::OMNI},
        {"List", "LIST", ChunkKind::LIST},
        {"Header", "MxHd", ChunkKind::MxHd},
        {"OffsetTable", "MxOf", ChunkKind::MxOf},
        {"Stream", "MxSt", ChunkKind::MxSt},
        {"Object", "MxOb", ChunkKind::MxOb},
        {"DataList", "MxDa", ChunkKind::MxDa},
        {"DataChunk", "MxCh", ChunkKind::MxCh},
        {"Pad", "pad ", ChunkKind::pad},
        {"PadInCapitals", "PAD ", ChunkKind::unrecognized},
        {"PadWithZero", std::string("pad\0", 4), ChunkKind::unrecognized},
        {"CaseMatters", "MXCH", ChunkKind::unrecognized},
        {"LowerRiff", "riff", ChunkKind::unrecognized},
        {"AllZero", std::string(4, '\0'), ChunkKind::unrecognized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kindOfTag(c.tag.data()), c.kind);
    }
}

// The total is the data size rounded up to even plus 8 head bytes, in 32-bit arithmetic. A stored
// 5 gives 6 + 8 = 14. A stored 4294967295 rounds up to 0 and gives 8, and 4294967288 + 8 gives 0.
TEST(ReadChunkHead, SizesRoundUpAndWrap)
{
    struct Case {
        const char* name;
        uint32_t stored;
        int32_t dataSize;
        int32_t totalSize;
    };
    const Case cases[] = {
        {"Odd", 5, 5, 14},
        {"Even", 4, 4, 12},
        {"Empty", 0, 0, 8},
        {"LargestWrapsToHeadOnly", 4294967295u, -1, 8},
        {"WrapsToZero", 4294967288u, -8, 0},
        {"HighBit", 2147483648u, -2147483647 - 1, -2147483640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six stray bytes first, so the head does not sit at offset 0.
        const auto bytes = ScriptBuilder().fill(6, 0xEE).head("MxCh", c.stored).fill(16).take();
        RipInput input("t", bytes);
        input.seekTo(6);
        ChunkHead head;
        readChunkHead(head, input);
        EXPECT_EQ(head.offset, 6);
        EXPECT_EQ(head.kind, ChunkKind::MxCh);
        EXPECT_EQ(head.tag, "MxCh");
        EXPECT_EQ(head.dataSize, c.dataSize);
        EXPECT_EQ(head.totalSize, c.totalSize);
        EXPECT_EQ(input.position(), 6);
        EXPECT_FALSE(input.atEnd());
    }
}

TEST(ReadChunkHead, KeepsUnprintableTagBytesAndReadsZerosPastTheEnd)
{
    // Only two bytes of the size field exist.
    const auto bytes = ScriptBuilder().raw({0, 'a', 0x01, 0xFF, 0x05, 0x01}).take();
    RipInput input("t", bytes);
    ChunkHead head;
    readChunkHead(head, input);
    EXPECT_EQ(head.tag, tagText("\0a\x01\xFF"));
    EXPECT_EQ(head.kind, ChunkKind::unrecognized);
    // The two missing size bytes count as zero, so the size is 0x00000105, or 261. It rounds up to
    // 262, which is the 0x0106 below.
    EXPECT_EQ(head.dataSize, 0x0105);
    EXPECT_EQ(head.totalSize, 0x0106 + 8);
    // The position returns to the start, but the end mark set by running out of bytes stays set.
    EXPECT_EQ(input.position(), 0);
    EXPECT_TRUE(input.atEnd());
}

// A list's stored size includes its four type bytes. For 31, the data is 31 - 4 = 27, the total is
// 32 + 8 = 40, and the body is 40 - 12 = 28 because it counts the pad byte. A stored size below 4
// gives a negative data size; it is not raised to zero.
TEST(ReadListHead, TypeAndCorrectedDataSize)
{
    struct Case {
        const char* name;
        uint32_t stored;
        std::string type;
        ChunkKind listKind;
        int32_t dataSize;
        int32_t totalSize;
        int32_t bodySize;
    };
    const Case cases[] = {
        {"EmptyDataList", 4, "MxDa", ChunkKind::MxDa, 0, 12, 0},
        {"ChildList", 31, "MxCh", ChunkKind::MxCh, 27, 40, 28},
        {"UnknownType", 8, "wxyz", ChunkKind::unrecognized, 4, 16, 4},
        {"SizeBelowType", 2, "MxSt", ChunkKind::MxSt, -2, 10, -2},
        {"WrapsToZero", 4294967288u, "MxSt", ChunkKind::MxSt, -12, 0, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = ScriptBuilder().fill(10).listHead(c.type, c.stored).take();
        RipInput input("t", bytes);
        input.seekTo(10);
        LISTChunkHead head;
        readListHead(head, input);
        EXPECT_EQ(head.offset, 10);
        EXPECT_EQ(head.kind, ChunkKind::LIST);
        EXPECT_EQ(head.tag, "LIST");
        EXPECT_EQ(head.listKind, c.listKind);
        EXPECT_EQ(head.listTag, c.type);
        EXPECT_EQ(head.dataSize, c.dataSize);
        EXPECT_EQ(head.totalSize, c.totalSize);
        EXPECT_EQ(head.bodySize(), c.bodySize);
        EXPECT_EQ(head.bodyOffset(), 22);
        EXPECT_EQ(input.position(), 10);
    }
}

TEST(ReadUInt, LittleEndianUnsignedAndZeroPastTheEnd)
{
    const auto bytes = ScriptBuilder().raw({0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56}).take();
    RipInput input("t", bytes);
    EXPECT_EQ(readUInt(input, 2), 0x1234u);
    EXPECT_EQ(readUInt(input, 4), 4294967295u);
    EXPECT_FALSE(input.atEnd());
    // Only 78 56 is left, so the high bytes are zero and the position stops at the input's end.
    EXPECT_EQ(readUInt(input, 4), 0x5678u);
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(input.position(), 8);
}

TEST(ChunkRecords, FreshValuesAndBodyWrapping)
{
    const RIFFOMNIChunk file;
    EXPECT_EQ(file.kind, ChunkKind::none);
    EXPECT_EQ(file.tag, "");
    EXPECT_EQ(file.offset, -1);
    EXPECT_EQ(file.totalSize, -1);
    EXPECT_EQ(file.dataSize, -1);
    // Body figures are worked out from offset and totalSize even while both are still -1: -1 - 8 =
    // -9 and -1 + 8 = 7. Lists have 12 head bytes, hence -13 and 11 below.
    EXPECT_EQ(file.mxOf.bodySize(), -9);
    EXPECT_EQ(file.mxOf.bodyOffset(), 7);
    EXPECT_TRUE(file.mxOf.entries.empty());
    EXPECT_EQ(file.listMxSt.listKind, ChunkKind::none);
    EXPECT_EQ(file.listMxSt.listTag, "");
    EXPECT_EQ(file.listMxSt.bodySize(), -13);
    EXPECT_EQ(file.listMxSt.bodyOffset(), 11);
    EXPECT_EQ(file.listMxSt.pad.offset, -1);

    const MxObChunk object;
    EXPECT_EQ(object.listMxCh.listKind, ChunkKind::none);
    EXPECT_TRUE(object.listMxCh.children.empty());

    // Dispatch follows the record's class, also through a base reference.
    LISTMxDaChunk list;
    list.offset = 100;
    list.totalSize = 40;
    const ChunkBase& base = list;
    EXPECT_EQ(base.bodySize(), 28);
    EXPECT_EQ(base.bodyOffset(), 112);

    ChunkHead head;
    // Both results wrap: 2147483647 + 8 becomes -2147483641, and -2147483648 - 8 becomes
    // 2147483640.
    head.offset = 2147483647;
    head.totalSize = -2147483647 - 1;
    EXPECT_EQ(head.bodyOffset(), -2147483641);
    EXPECT_EQ(head.bodySize(), 2147483640);
}

// The target is offset plus total size as an unsigned 32-bit sum. If it does not lie beyond the
// sub-chunk's offset, the container's end is taken instead, and either one is cut to the input's
// 100 bytes. With offset 30 and size -16 the sum is 14, so the move goes to 90. Without this rule
// a loop over sub-chunks could stand still or go back.
TEST(ChunkMoves, NeverBackwardsAndNeverPastTheInput)
{
    struct Case {
        const char* name;
        int32_t subOffset;
        int32_t subTotalSize;
        uint32_t containerEnd;
        int32_t expected;
    };
    const Case cases[] = {
        {"ToTheSubChunksEnd", 10, 20, 90, 30},
        {"ClampedToTheInput", 10, 200, 300, 100},
        {"ZeroSizeGoesToContainerEnd", 10, 0, 90, 90},
        {"WrapGoesToContainerEnd", 30, -16, 90, 90},
        {"WrapWithContainerPastInput", 30, -16, 4000000000u, 100},
        // Seen unsigned, an end 16 bytes before offset 10 lies far beyond it.
        {"NegativeSizeBeforeZeroIsFarAhead", 10, -16, 90, 100},
        {"HighBitSizeClamped", 10, -2147483640, 90, 100},
    };
    const std::vector<uint8_t> bytes(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RipInput input("t", bytes);
        input.seekTo(c.subOffset);
        ChunkHead sub;
        sub.offset = c.subOffset;
        sub.totalSize = c.subTotalSize;
        moveAfter(input, sub, c.containerEnd);
        EXPECT_EQ(input.position(), c.expected);
    }
}
