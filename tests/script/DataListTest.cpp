#include "builder/ScriptBuilder.h"
#include "files/RipInput.h"
#include "script/Parser.h"
#include "tests/script/ParseSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace LegoIsland;
using ParseSupport::parseAt;
using ParseSupport::parseFile;
using RipUtil::RipInput;
using ScriptBuild::ScriptBuilder;

namespace {

using Write = std::function<void(ScriptBuilder&)>;

// The data list sits at offset 52 of a file with one stream and no object;
// its sub-chunks start at 64.
constexpr int32_t listAt = 52;

// The callback writes only the sub-chunks; the list around it supplies the 12 head bytes that put
// the first one at 52 + 12 = 64.
ScriptBuilder::Bytes fileWithDataList(const Write& body)
{
    return ParseSupport::fileWithStream([&](ScriptBuilder& b) { b.list("MxDa", [&] { body(b); }); });
}

auto parseList = [](LISTMxDaChunk& record, RipInput& input, RipUtil::RipLog& log) { parseLISTMxDa(record, input, log); };

std::vector<int32_t> objectIdsOf(const LISTMxDaChunk& list)
{
    std::vector<int32_t> ids;
    for (const MxChChunk& chunk : list.chunks) {
        ids.push_back(chunk.objectId);
    }
    return ids;
}

} // namespace

TEST(ParseLISTMxDa, ChunksInFileOrderAndTheLastPad)
{
    // A data chunk has 14 bytes of fields before its payload. The first one takes 8 + 14 + 2 = 24
    // bytes, from 64 to 88, and the pad takes 8 + 2 = 10, up to 98. The second has an odd data
    // size of 15, so a pad byte brings it to 24 as well.
    const auto bytes = fileWithDataList([](ScriptBuilder& b) {
        b.mxCh({.flags = 0x8001, .objectId = 5, .payload = {1, 2}});
        b.pad(2);
        b.mxCh({.objectId = 4294967295u, .payload = {3}});
    });
    const auto parsed = parseFile(bytes);
    EXPECT_EQ(parsed.log, "");
    const LISTMxDaChunk& list = parsed.file.listMxSt.streams.at(0).listMxDa;
    EXPECT_EQ(list.offset, listAt);
    EXPECT_EQ(list.listKind, ChunkKind::MxDa);
    EXPECT_EQ(list.dataSize, 24 + 10 + 24);
    ASSERT_EQ(list.chunks.size(), 2u);
    const MxChChunk& first = list.chunks[0];
    EXPECT_EQ(first.kind, ChunkKind::MxCh);
    EXPECT_EQ(first.offset, 64);
    EXPECT_EQ(first.dataSize, 16);
    EXPECT_EQ(first.totalSize, 24);
    EXPECT_EQ(first.flags, 0x8001);
    EXPECT_EQ(first.objectId, 5);
    // A pad is not added to the chunks; it goes into the list's single pad record, where a later
    // pad replaces it.
    EXPECT_EQ(list.pad.offset, 88);
    EXPECT_EQ(list.pad.totalSize, 10);
    const MxChChunk& second = list.chunks[1];
    EXPECT_EQ(second.offset, 98);
    EXPECT_EQ(second.dataSize, 15);
    EXPECT_EQ(second.totalSize, 24);
    EXPECT_EQ(second.bodySize(), 16);
    EXPECT_EQ(second.objectId, -1);
}

TEST(ParseLISTMxDa, SubChunksOtherThanDataAndPad)
{
    struct Case {
        const char* name;
        Write body;
        std::string log;
        std::vector<int32_t> objectIds;
    };
    // The stray bytes are copied into a vector because the returned function runs later, when the
    // array behind the initializer list is gone. Chunk 6 is added last, so its id shows whether
    // parsing went on after the damage.
    const auto strayThen = [](std::initializer_list<uint8_t> stray, Write next) {
        return [stray = std::vector<uint8_t>(stray), next](ScriptBuilder& b) {
            b.raw(stray);
            next(b);
            b.mxCh({.objectId = 6});
        };
    };
    const Write dataChunk = [](ScriptBuilder& b) { b.mxCh({.objectId = 5}); };
    const Write padChunk = [](ScriptBuilder& b) { b.pad(2); };
    // The list's first sub-chunk is at 64. If its tag is unknown, the parser tries 66, 68 and 70.
    // A hit logs a warning with the place where the tag was found; a miss logs an error with the
    // last place tried, hence 70, but with the tag read at 64. After a miss the chunk is skipped
    // by the size in its own head: wxyz with 10 data bytes ends at 82, where chunk 5 is read. A
    // total that wraps to zero gives up the rest of the list.
    const Case cases[] = {
        {"TwoStrayBytes", strayThen({0xAA, 0xBB}, dataChunk),
         "WARNING: Initially unrecognized LISTMxDa subchunk type MxCh at 66, recovered in 2 bytes\n", {5, 6}},
        {"FourStrayBytes", strayThen({1, 2, 3, 4}, padChunk),
         "WARNING: Initially unrecognized LISTMxDa subchunk type pad  at 68, recovered in 4 bytes\n", {6}},
        {"SixStrayBytes", strayThen({0, 0, 0, 0, 0, 0}, padChunk),
         "WARNING: Initially unrecognized LISTMxDa subchunk type pad  at 70, recovered in 6 bytes\n", {6}},
        // Whatever known tag is found is then treated by its kind.
        {"SixStrayBytesBeforeAList",
         strayThen({'a', 'b', 'c', 'd', 'e', 'f'}, [](ScriptBuilder& b) { b.list("MxCh", [&] { b.mxCh({.objectId = 9}); }); }),
         "WARNING: Initially unrecognized LISTMxDa subchunk type LIST at 70, recovered in 6 bytes\n"
         "ERROR: Unexpected LISTMxDa LIST type MxCh (ID 10) at 70\n",
         {6}},
        {"TwoStrayBytesBeforeAnObject", strayThen({9, 9}, [](ScriptBuilder& b) { b.mxOb({.objectId = 9}); }),
         "WARNING: Initially unrecognized LISTMxDa subchunk type MxOb at 66, recovered in 2 bytes\n"
         "ERROR: Unexpected LISTMxDa subchunk type MxOb (ID 8) at 66\n",
         {6}},
        // Only even distances are tried. The size read from 'h' 14 0 0 runs past the list.
        {"OddStrayByte", strayThen({0xAA}, dataChunk),
         "ERROR: Unrecognized LISTMxDa subchunk type \xAAMxC at 70\n", {}},
        // "efgh" as a size (1751606885) runs past the list.
        {"EightLetters", [](ScriptBuilder& b) { b.chars("abcdefgh").mxCh({.objectId = 5}); },
         "ERROR: Unrecognized LISTMxDa subchunk type abcd at 70\n", {}},
        {"UnknownChunkSkippedBySize",
         [](ScriptBuilder& b) { b.chunk("wxyz", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}).mxCh({.objectId = 5}); },
         "ERROR: Unrecognized LISTMxDa subchunk type wxyz at 70\n", {5}},
        {"UnknownChunkWrapsToZero",
         [](ScriptBuilder& b) { b.head("wxyz", 4294967288u).fill(8, 1).mxCh({.objectId = 5}); },
         "ERROR: Unrecognized LISTMxDa subchunk type wxyz at 70\n", {}},
        // The list and the file end two bytes after the data chunk: the tries stop at the input's end.
        {"StrayBytesAtTheInputsEnd", [](ScriptBuilder& b) { b.mxCh({.objectId = 5}).raw({0xAA, 0xBB}); },
         std::string("ERROR: Unrecognized LISTMxDa subchunk type \xAA\xBB") + std::string(2, '\0') + " at 88\n",
         {5}},
        {"Object", [](ScriptBuilder& b) { b.mxOb({.objectId = 9}).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type MxOb (ID 8) at 64\n", {6}},
        {"ChildList", [](ScriptBuilder& b) { b.list("MxCh", [&] { b.mxCh({.objectId = 9}); }).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa LIST type MxCh (ID 10) at 64\n", {6}},
        {"NestedDataList",
         [](ScriptBuilder& b) { b.list("MxDa", [&] { b.mxCh({.objectId = 9}); }).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa LIST type MxDa (ID 9) at 64\n", {6}},
        {"UnknownListType",
         [](ScriptBuilder& b) { b.list("wxyz", [&] { b.mxCh({.objectId = 9}); }).mxCh({.objectId = 6}); },
         "ERROR: Unrecognized LISTMxDa LIST type wxyz at 64\n", {6}},
        {"Header", [](ScriptBuilder& b) { b.mxHd().mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type MxHd (ID 5) at 64\n", {6}},
        {"OffsetTable", [](ScriptBuilder& b) { b.mxOf({1}).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type MxOf (ID 6) at 64\n", {6}},
        {"Stream", [](ScriptBuilder& b) { b.mxSt([] {}).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type MxSt (ID 7) at 64\n", {6}},
        {"Riff", [](ScriptBuilder& b) { b.chunk("RIFF", {}).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type RIFF (ID 2) at 64\n", {6}},
        {"FormTypeAsTag", [](ScriptBuilder& b) { b.chunk("OMNI", {}).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type OMNI (ID 3) at 64\n", {6}},
        {"DataTypeAsTag", [](ScriptBuilder& b) { b.chunk("MxDa", {}).mxCh({.objectId = 6}); },
         "ERROR: Unexpected LISTMxDa subchunk type MxDa (ID 9) at 64\n", {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = fileWithDataList(c.body);
        const auto parsed = parseFile(bytes);
        EXPECT_EQ(parsed.log, c.log);
        EXPECT_EQ(objectIdsOf(parsed.file.listMxSt.streams.at(0).listMxDa), c.objectIds);

        // On its own, the list leaves the input at its end whatever it held.
        const auto list = parseAt<LISTMxDaChunk>(bytes, listAt, parseList);
        EXPECT_EQ(list.log, c.log);
        EXPECT_EQ(list.endPosition, list.record.offset + list.record.totalSize);
    }
}

// Offset and sizes are those of the second list, while the chunks of both are kept in order. The
// pad still comes from the first list, as the second one has none. The data size of 22 is one
// chunk without payload, 8 + 14.
TEST(ParseLISTMxDa, SecondListInAStreamAppendsItsChunks)
{
    int32_t secondList = 0;
    const auto parsed = parseFile(ParseSupport::fileWithStream([&](ScriptBuilder& b) {
        b.list("MxDa", [&] { b.mxCh({.objectId = 1}).pad(4).mxCh({.objectId = 2}); });
        b.mark(secondList).list("MxDa", [&] { b.mxCh({.objectId = 3}); });
    }));
    EXPECT_EQ(parsed.log, "");
    const LISTMxDaChunk& list = parsed.file.listMxSt.streams.at(0).listMxDa;
    EXPECT_EQ(list.offset, secondList);
    EXPECT_EQ(list.dataSize, 22);
    EXPECT_EQ(objectIdsOf(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(list.pad.dataSize, 4);
}

// Fields are read without regard to the stated size, so a body of three bytes borrows from what
// follows. Reading ends at 64 + 8 + 6 = 78, and the input must then go back to the chunk's end at
// 76, or the second chunk's head would be missed.
TEST(ParseMxCh, ShortBodyReadsOnIntoTheNextChunk)
{
    const auto parsed = parseFile(fileWithDataList([](ScriptBuilder& b) {
        b.chunk("MxCh", {1, 0, 2});
        b.mxCh({.objectId = 7});
    }));
    EXPECT_EQ(parsed.log, "");
    const LISTMxDaChunk& list = parsed.file.listMxSt.streams.at(0).listMxDa;
    ASSERT_EQ(list.chunks.size(), 2u);
    EXPECT_EQ(list.chunks[0].dataSize, 3);
    EXPECT_EQ(list.chunks[0].totalSize, 12);
    EXPECT_EQ(list.chunks[0].flags, 1);
    // The object id is the last data byte, the pad byte and "Mx" of the next head.
    EXPECT_EQ(list.chunks[0].objectId, 0x784D0002);
    EXPECT_EQ(list.chunks[1].offset, 76);
    EXPECT_EQ(list.chunks[1].objectId, 7);
}

TEST(ParseMxCh, LeavesTheInputAtTheChunksEndOrTheInputsEnd)
{
    struct Case {
        const char* name;
        uint32_t stated;
        int32_t end;
    };
    const Case cases[] = {
        {"Even", 20, 28},
        {"Odd", 21, 30},
        {"PastTheInput", 100, 40},
        {"WrapsToZero", 4294967288u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = ScriptBuilder().head("MxCh", c.stated).u16(3).u32(8).fill(26).take();
        const auto parsed =
            parseAt<MxChChunk>(bytes, 0, [](MxChChunk& record, RipInput& input, RipUtil::RipLog&) { parseMxCh(record, input); });
        EXPECT_EQ(parsed.record.flags, 3);
        EXPECT_EQ(parsed.record.objectId, 8);
        EXPECT_EQ(parsed.endPosition, c.end);
    }
}
