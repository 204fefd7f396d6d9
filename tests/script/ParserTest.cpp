/*
 * Checks how parseRIFFOMNI turns script bytes into records, for well-formed, misplaced, damaged
 * and cut-off input. The tests build bytes with ScriptBuilder, hand them to parseFile and compare
 * the record tree, the logged text and sometimes the position the input was left at. The helpers
 * fileAfterHeader, fileWithStreamList and fileWithStream wrap a body one container deeper at a
 * time, which fixes its first offset at 32, 44 or 52, and the expected messages name those
 * offsets. A change to the size of MxHd or of a container's head in the builder therefore moves
 * numbers throughout. The tests of damaged stream sizes and cut files compare a StreamSummary
 * instead of whole records.
 */
#include "builder/ScriptBuilder.h"
#include "script/Parser.h"
#include "tests/script/ParseSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace LegoIsland;
using ParseSupport::parseFile;
using ScriptBuild::DataShape;
using ScriptBuild::HeaderShape;
using ScriptBuild::ObjectShape;
using ScriptBuild::ScriptBuilder;
using ScriptBuild::StreamShape;

namespace {

using Write = std::function<void(ScriptBuilder&)>;

// The same id goes into the object and its data chunk, so a test can tell which stream either came
// from. The text lengths matter too: with "obj", "a.wav" and three media bytes the stream takes 8
// + 144 + 12 + 26 = 190 bytes (head, object, list head, data chunk), and offsets stated further
// down depend on that.
StreamShape leafStream(uint32_t objectId)
{
    // Three media bytes make the data chunk odd on purpose: 14 fixed bytes and 3 of media give 17,
    // which a pad byte rounds up to 18.
    return {.object = {.typeId = typeCode(ObjectType::sound), .name = "obj", .objectId = objectId, .filename = "a.wav"},
            .chunks = {{.objectId = objectId, .payload = {1, 2, 3}}}};
}

// RIFF, MxHd (offsets 12 to 31), then what `body` writes from offset 32.
ScriptBuilder::Bytes fileAfterHeader(const Write& body)
{
    ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        body(b);
    });
    return b.take();
}

// As fileAfterHeader, with the body inside a LIST MxSt whose sub-chunks start at 44.
ScriptBuilder::Bytes fileWithStreamList(const Write& body)
{
    // The LIST puts tag, size and type before the body, 12 bytes, hence 32 + 12 = 44.
    return fileAfterHeader([&](ScriptBuilder& b) { b.list("MxSt", [&] { body(b); }); });
}

// As fileWithStreamList, with the body inside one MxSt whose sub-chunks start at 52.
ScriptBuilder::Bytes fileWithStream(const Write& body)
{
    // MxSt has no type word after its size, so its head adds 8 bytes where the LIST added 12.
    return fileWithStreamList([&](ScriptBuilder& b) { b.mxSt([&] { body(b); }); });
}

} // namespace

// MxOf at 32 takes 8 bytes of head, 4 of count and 8 for two entries, so the LIST starts at 52 and
// its first stream at 64.
TEST(ParseRIFFOMNI, WellFormedFileLogsNothingAndFillsEveryRecord)
{
    // The header values reach the limits of their fields: 65535 has to stay positive in unk2,
    // while 4294967295 becomes -1 in the signed unk5.
    const auto bytes = ScriptBuilder::scriptFile({leafStream(5), leafStream(7)},
                                                 HeaderShape{.unk1 = 2, .unk2 = 65535, .unk3 = 3, .unk4 = 4,
                                                            .unk5 = 4294967295u});
    const auto parsed = parseFile(bytes);
    EXPECT_EQ(parsed.log, "");
    const RIFFOMNIChunk& file = parsed.file;
    EXPECT_EQ(file.kind, ChunkKind::RIFF);
    EXPECT_EQ(file.offset, 0);
    EXPECT_EQ(file.totalSize, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(file.mxHd.offset, 12);
    EXPECT_EQ(file.mxHd.dataSize, 12);
    EXPECT_EQ(file.mxHd.unk1, 2);
    EXPECT_EQ(file.mxHd.unk2, 65535);
    EXPECT_EQ(file.mxHd.unk3, 3);
    EXPECT_EQ(file.mxHd.unk4, 4);
    EXPECT_EQ(file.mxHd.unk5, -1);
    EXPECT_EQ(file.mxOf.offset, 32);
    EXPECT_EQ(file.mxOf.reportedEntries, 2);
    // The count is asserted, not just expected, because the indexing below would otherwise read
    // past the vector.
    ASSERT_EQ(file.mxOf.entries.size(), 2u);
    EXPECT_EQ(file.listMxSt.offset, 52);
    EXPECT_EQ(file.listMxSt.listKind, ChunkKind::MxSt);
    ASSERT_EQ(file.listMxSt.streams.size(), 2u);
    EXPECT_EQ(file.mxOf.entries[0], 64u);
    EXPECT_EQ(file.listMxSt.streams[0].offset, 64);
    // Compared with the parsed offset instead of a literal, so the entry table and the stream list
    // check each other.
    EXPECT_EQ(static_cast<int32_t>(file.mxOf.entries[1]), file.listMxSt.streams[1].offset);
    EXPECT_EQ(file.listMxSt.streams[0].mxOb.objectId, 5);
    EXPECT_EQ(file.listMxSt.streams[1].mxOb.objectId, 7);
    EXPECT_EQ(file.listMxSt.streams[1].listMxDa.chunks.at(0).objectId, 7);
    EXPECT_EQ(file.listMxSt.pad.kind, ChunkKind::none);
    EXPECT_EQ(parsed.endPosition, static_cast<int32_t>(bytes.size()));
}

// Each stray chunk sits at 32 with a normal stream list behind it. The message shows that the
// stray was seen, and object 9 shows that the parser found the next chunk from the stray's size. A
// known tag in the wrong place is "Unexpected" and comes with its id; an unknown one is
// "Unrecognized" and has no id.
TEST(ParseRIFFOMNI, ChunksThatDoNotBelongAtTheTopAreReportedAndSkipped)
{
    struct Case {
        const char* name;
        Write stray;
        std::string log;
    };
    // In TwoInARow the first chunk has 8 bytes of head and 3 of body and ends at 43; its pad byte
    // moves the second to 44, the offset in the second message. The tag "pad " keeps its trailing
    // space, so two spaces stand before its id.
    const Case cases[] = {
        {"PadChunk", [](ScriptBuilder& b) { b.pad(2); },
         "ERROR: Unexpected RIFFOMNI subchunk type pad  (ID 11) at 32\n"},
        {"DataList", [](ScriptBuilder& b) { b.list("MxDa", [] {}); },
         "ERROR: Unexpected RIFFOMNI LIST type MxDa (ID 9) at 32\n"},
        {"UnknownListType", [](ScriptBuilder& b) { b.list("abcd", [] {}); },
         "ERROR: Unrecognized RIFFOMNI LIST type abcd at 32\n"},
        {"UnknownTag", [](ScriptBuilder& b) { b.chunk("XYZW", {1, 2, 3}); },
         "ERROR: Unrecognized RIFFOMNI subchunk chunk type XYZW at 32\n"},
        {"Object", [](ScriptBuilder& b) { b.mxOb({.objectId = 3}); },
         "ERROR: Unexpected RIFFOMNI subchunk type MxOb (ID 8) at 32\n"},
        {"NestedRiff", [](ScriptBuilder& b) { b.chunk("RIFF", {}); },
         "ERROR: Unexpected RIFFOMNI subchunk type RIFF (ID 2) at 32\n"},
        {"FormTypeAsTag", [](ScriptBuilder& b) { b.chunk("OMNI", {}); },
         "ERROR: Unexpected RIFFOMNI subchunk type OMNI (ID 3) at 32\n"},
        {"Stream", [](ScriptBuilder& b) { b.mxSt([] {}); },
         "ERROR: Unexpected RIFFOMNI subchunk type MxSt (ID 7) at 32\n"},
        {"DataTypeAsTag", [](ScriptBuilder& b) { b.chunk("MxDa", {}); },
         "ERROR: Unexpected RIFFOMNI subchunk type MxDa (ID 9) at 32\n"},
        {"DataChunk", [](ScriptBuilder& b) { b.mxCh({.objectId = 1}); },
         "ERROR: Unexpected RIFFOMNI subchunk type MxCh (ID 10) at 32\n"},
        {"TwoInARow", [](ScriptBuilder& b) { b.chunk("XYZW", {1, 2, 3}).chunk("abc\x7F", {}); },
         "ERROR: Unrecognized RIFFOMNI subchunk chunk type XYZW at 32\n"
         "ERROR: Unrecognized RIFFOMNI subchunk chunk type abc\x7F at 44\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseFile(fileAfterHeader([&](ScriptBuilder& b) {
            c.stray(b);
            b.streamList({leafStream(9)});
        }));
        EXPECT_EQ(parsed.log, c.log);
        ASSERT_EQ(parsed.file.listMxSt.streams.size(), 1u);
        EXPECT_EQ(parsed.file.listMxSt.streams[0].mxOb.objectId, 9);
    }
}

// A repeated chunk does not start a new record. The header fields, the offset and the stated count
// are overwritten by the later chunk, while entries and streams are appended to those already
// there.
TEST(ParseRIFFOMNI, LaterChunksOfTheSameKindGoIntoTheSameRecord)
{
    int32_t secondHeader = 0;
    const auto parsed = parseFile(fileAfterHeader([&](ScriptBuilder& b) {
        b.mxOf({10, 11});
        b.streamList({leafStream(5)});
        b.mark(secondHeader).mxHd({.unk1 = 2, .unk2 = 3, .unk3 = 4, .unk4 = 5, .unk5 = 6});
        // States 7 entries but holds one: the reported number becomes 7 as written, and the list
        // grows by just the 12.
        b.mxOf(7, {12});
        b.streamList({leafStream(6), leafStream(7)});
    }));
    EXPECT_EQ(parsed.log, "");
    const RIFFOMNIChunk& file = parsed.file;
    EXPECT_EQ(file.mxHd.offset, secondHeader);
    EXPECT_EQ(file.mxHd.unk1, 2);
    EXPECT_EQ(file.mxHd.unk5, 6);
    EXPECT_EQ(file.mxOf.reportedEntries, 7);
    EXPECT_EQ(file.mxOf.entries, (std::vector<uint32_t>{10, 11, 12}));
    ASSERT_EQ(file.listMxSt.streams.size(), 3u);
    EXPECT_EQ(file.listMxSt.streams[0].mxOb.objectId, 5);
    EXPECT_EQ(file.listMxSt.streams[1].mxOb.objectId, 6);
    EXPECT_EQ(file.listMxSt.streams[2].mxOb.objectId, 7);
}

// The number of entries follows from the chunk's size, (size - 4) / 4 with left-over bytes
// dropped, and not from the count in its first word. Nine bytes leave five after the count: one
// entry, 0A 01 00 00, which is 0x010A in little-endian order, and the 0x55 is ignored. Sixteen
// bytes give three entries although the count says 1.
TEST(ParseMxOf, EntriesAreTheWholeWordsAfterTheCount)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t reported;
        std::vector<uint32_t> entries;
    };
    // In Empty the count is read from the letters LIST, bytes 4C 49 53 54, which make 0x5453494C.
    // In TwoBytes the chunk's own 1 and 0 come first, then L and I, hence 0x494C0001.
    const Case cases[] = {
        {"TwelveBytes", {2, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0}, 2, {10, 11}},
        {"CountOnly", {0, 0, 0, 0}, 0, {}},
        {"NineRoundUpToTen", {1, 0, 0, 0, 0x0A, 0x01, 0, 0, 0x55}, 1, {0x010A}},
        {"MoreThanStated", {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, 1, {1, 2, 3}},
        // Too short for the count: it is read on into the head of the LIST after it.
        {"TwoBytes", {1, 0}, 0x494C0001, {}},
        {"Empty", {}, 0x5453494C, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseFile(fileAfterHeader([&](ScriptBuilder& b) {
            b.chunk("MxOf", c.data);
            b.streamList({leafStream(9)});
        }));
        EXPECT_EQ(parsed.log, "");
        EXPECT_EQ(parsed.file.mxOf.offset, 32);
        EXPECT_EQ(parsed.file.mxOf.reportedEntries, c.reported);
        EXPECT_EQ(parsed.file.mxOf.entries, c.entries);
        // The list is found even where the count was read out of its head, so the place of the
        // next chunk must come from the stated size and not from where reading stopped.
        ASSERT_EQ(parsed.file.listMxSt.streams.size(), 1u);
    }
}

// The count is read whatever the size says, so it is 5 in each case; the size decides how many
// entries follow, within the bytes that exist.
TEST(ParseMxOf, DamagedSizeTakesOnlyEntriesInsideTheInput)
{
    struct Case {
        const char* name;
        uint32_t stated;
        std::vector<uint32_t> entries;
    };
    // 4294967288 is 2^32 - 8, so as a signed number it is -8, and with the 8 bytes of head the
    // whole chunk comes to 0.
    const Case cases[] = {
        {"PastTheEnd", 1000, {10, 11, 12}},
        {"LargestPositive", 0x7FFFFFF0, {10, 11, 12}},
        // The body size is negative as a signed number: no entries at all.
        {"HighBit", 2147483648u, {}},
        {"WrapsToZero", 4294967288u, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file ends two bytes into a fourth entry.
        const auto bytes = fileAfterHeader([&](ScriptBuilder& b) {
            // The head is written with a size of its own and the words follow loose, so the stated
            // size can differ from the 18 bytes really there.
            b.head("MxOf", c.stated).u32(5).u32(10).u32(11).u32(12).u16(13);
        });
        const auto parsed = parseFile(bytes);
        EXPECT_EQ(parsed.log, "");
        EXPECT_EQ(parsed.file.mxOf.reportedEntries, 5);
        EXPECT_EQ(parsed.file.mxOf.entries, c.entries);
        // -1 is the offset of a record that nothing was parsed into: the bytes left over must not
        // be taken for a stream list.
        EXPECT_EQ(parsed.file.listMxSt.offset, -1);
    }
}

TEST(ParseMxHd, ShortBodyIsReadOnIntoTheNextChunkWhichStillParses)
{
    // The 4-byte body fills unk1 and unk2. The other eight bytes come from the head of the MxOf
    // behind it: its tag gives unk3 and unk4, and its size, 8 for a count and one entry, gives
    // unk5.
    ScriptBuilder b;
    b.riff([&] {
        b.chunk("MxHd", {1, 0, 2, 0});
        b.mxOf({10});
    });
    const auto parsed = parseFile(b.bytes());
    EXPECT_EQ(parsed.log, "");
    const MxHdChunk& header = parsed.file.mxHd;
    EXPECT_EQ(header.dataSize, 4);
    EXPECT_EQ(header.unk1, 1);
    EXPECT_EQ(header.unk2, 2);
    EXPECT_EQ(header.unk3, 0x784D); // "Mx"
    EXPECT_EQ(header.unk4, 0x664F); // "Of"
    EXPECT_EQ(header.unk5, 8);
    // The header's stated size puts the next chunk at 12 + 8 + 4 = 24. The parser has to go back
    // there, since reading the header took it on to 32.
    EXPECT_EQ(parsed.file.mxOf.offset, 24);
    EXPECT_EQ(parsed.file.mxOf.entries, std::vector<uint32_t>{10});
}

// Between streams a pad is accepted without a message, unlike at the top of the file or inside a
// stream. The list has room for one pad record, so the second pad replaces the first.
TEST(ParseLISTMxSt, StreamsInOrderAndTheLastPadKept)
{
    int32_t firstPad = 0;
    int32_t secondPad = 0;
    const auto bytes = fileWithStreamList([&](ScriptBuilder& b) {
        b.stream(leafStream(5));
        b.mark(firstPad).pad(4);
        b.stream(leafStream(7));
        b.mark(secondPad).pad(1);
    });
    const auto parsed = parseFile(bytes);
    EXPECT_EQ(parsed.log, "");
    const LISTMxStChunk& list = parsed.file.listMxSt;
    EXPECT_EQ(list.offset, 32);
    // 32 is the list's offset and 12 its tag, size and type: dataSize leaves the type word out.
    EXPECT_EQ(list.dataSize, static_cast<int32_t>(bytes.size()) - 32 - 12);
    ASSERT_EQ(list.streams.size(), 2u);
    EXPECT_EQ(list.streams[0].offset, 44);
    EXPECT_EQ(list.streams[0].mxOb.objectId, 5);
    EXPECT_EQ(list.streams[1].mxOb.objectId, 7);
    EXPECT_EQ(list.pad.kind, ChunkKind::pad);
    EXPECT_EQ(list.pad.tag, "pad ");
    EXPECT_EQ(list.pad.offset, secondPad);
    EXPECT_EQ(list.pad.dataSize, 1);
    // 8 + 1 = 9 is rounded up to 10, while dataSize keeps the stated 1.
    EXPECT_EQ(list.pad.totalSize, 10);
    // The two pads must lie at different offsets, or the check on list.pad.offset could not tell
    // which of them was kept.
    EXPECT_LT(firstPad, secondPad);
}

// Strays with an object or data chunk carry id 3 and the good stream has 9. One stream with id 9
// and no further messages shows that a stray was passed over whole, without a look at what it
// holds.
TEST(ParseLISTMxSt, ChunksThatAreNotStreamsAreReportedAndSkipped)
{
    struct Case {
        const char* name;
        Write stray;
        std::string log;
    };
    // "Nothing" is the control case without a stray. A nested LIST is reported here by its tag
    // alone, whereas at the top of the file and inside a stream the message names the list's type.
    const Case cases[] = {
        {"Nothing", [](ScriptBuilder&) {}, ""},
        {"Object", [](ScriptBuilder& b) { b.mxOb({.objectId = 3}); },
         "ERROR: Unexpected LISTMxSt subchunk type MxOb (ID 8) at 44\n"},
        {"NestedList", [](ScriptBuilder& b) { b.list("MxSt", [&] { b.stream(leafStream(3)); }); },
         "ERROR: Unexpected LISTMxSt subchunk type LIST (ID 4) at 44\n"},
        {"UnknownTag", [](ScriptBuilder& b) { b.chunk("abcd", {}); },
         "ERROR: Unrecognized LISTMxSt subchunk type abcd at 44\n"},
        {"DataChunk", [](ScriptBuilder& b) { b.mxCh({.objectId = 3}); },
         "ERROR: Unexpected LISTMxSt subchunk type MxCh (ID 10) at 44\n"},
        {"Header", [](ScriptBuilder& b) { b.mxHd(); },
         "ERROR: Unexpected LISTMxSt subchunk type MxHd (ID 5) at 44\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseFile(fileWithStreamList([&](ScriptBuilder& b) {
            c.stray(b);
            b.stream(leafStream(9));
        }));
        EXPECT_EQ(parsed.log, c.log);
        ASSERT_EQ(parsed.file.listMxSt.streams.size(), 1u);
        EXPECT_EQ(parsed.file.listMxSt.streams[0].mxOb.objectId, 9);
        EXPECT_EQ(parsed.file.listMxSt.streams[0].listMxDa.chunks.size(), 1u);
    }
}

TEST(ParseLISTMxSt, EmptyListHasNoStreams)
{
    // The LIST still has its type word, so listKind is set although dataSize is 0. That tells an
    // empty list from an absent one.
    const auto parsed = parseFile(fileWithStreamList([](ScriptBuilder&) {}));
    EXPECT_EQ(parsed.log, "");
    EXPECT_EQ(parsed.file.listMxSt.dataSize, 0);
    EXPECT_EQ(parsed.file.listMxSt.listKind, ChunkKind::MxSt);
    EXPECT_TRUE(parsed.file.listMxSt.streams.empty());
}

// The stray comes before the stream's own object and data list. Both are checked afterwards,
// because a wrong step over the stray would lose either of them.
TEST(ParseMxSt, ChunksThatDoNotBelongInAStreamAreReportedAndSkipped)
{
    struct Case {
        const char* name;
        Write stray;
        std::string log;
    };
    // MxCh is a known list type, but one that belongs inside an object, so its message has an id
    // while the one for "wxyz" has none. StreamInStream must not add a second stream to the list.
    const Case cases[] = {
        {"ChildList", [](ScriptBuilder& b) { b.list("MxCh", [&] { b.mxOb({.objectId = 3}); }); },
         "ERROR: Unexpected MxSt LIST type MxCh (ID 10) at 52\n"},
        {"UnknownListType", [](ScriptBuilder& b) { b.list("wxyz", [&] { b.mxOb({.objectId = 3}); }); },
         "ERROR: Unrecognized MxSt LIST type wxyz at 52\n"},
        {"Pad", [](ScriptBuilder& b) { b.pad(2); }, "ERROR: Unexpected MxSt subchunk type pad  (ID 11) at 52\n"},
        {"UnknownTag", [](ScriptBuilder& b) { b.chunk("Zz9!", {7}); },
         "ERROR: Unrecognized MxSt subchunk chunk type Zz9! at 52\n"},
        {"DataChunk", [](ScriptBuilder& b) { b.mxCh({.objectId = 3}); },
         "ERROR: Unexpected MxSt subchunk type MxCh (ID 10) at 52\n"},
        {"StreamInStream", [](ScriptBuilder& b) { b.stream(leafStream(3)); },
         "ERROR: Unexpected MxSt subchunk type MxSt (ID 7) at 52\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseFile(fileWithStream([&](ScriptBuilder& b) {
            c.stray(b);
            b.mxOb({.objectId = 9, .filename = "x"});
            b.list("MxDa", [&] { b.mxCh({.objectId = 9}); });
        }));
        EXPECT_EQ(parsed.log, c.log);
        ASSERT_EQ(parsed.file.listMxSt.streams.size(), 1u);
        const MxStChunk& stream = parsed.file.listMxSt.streams[0];
        EXPECT_EQ(stream.mxOb.objectId, 9);
        EXPECT_EQ(stream.mxOb.filename, "x");
        ASSERT_EQ(stream.listMxDa.chunks.size(), 1u);
        EXPECT_EQ(stream.listMxDa.chunks[0].objectId, 9);
    }
}

// The stream is added whatever it contains. Its object record then stays fresh, with kind none and
// offset -1, and that is how code reading the records can tell a missing object from one whose id
// is 0.
TEST(ParseMxSt, StreamWithoutObjectIsStillAppended)
{
    const auto parsed = parseFile(fileWithStream([](ScriptBuilder& b) {
        b.list("MxDa", [&] { b.mxCh({.objectId = 4}); });
    }));
    EXPECT_EQ(parsed.log, "");
    ASSERT_EQ(parsed.file.listMxSt.streams.size(), 1u);
    const MxStChunk& stream = parsed.file.listMxSt.streams[0];
    EXPECT_EQ(stream.offset, 44);
    EXPECT_EQ(stream.mxOb.kind, ChunkKind::none);
    EXPECT_EQ(stream.mxOb.offset, -1);
    EXPECT_EQ(stream.listMxDa.offset, 52);
    ASSERT_EQ(stream.listMxDa.chunks.size(), 1u);
}

// What a damaged file leaves: the object id and data chunk count of every stream.
struct StreamSummary {
    // The two vectors run in parallel, one element per stream. A stream without an object shows id
    // 0, and one without a data list shows count 0.
    std::vector<int32_t> objectIds;
    std::vector<size_t> chunkCounts;
    bool operator==(const StreamSummary&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// StreamSummary. Without it a mismatch would be printed as raw bytes.
void PrintTo(const StreamSummary& summary, std::ostream* out)
{
    *out << "ids";
    for (const int32_t id : summary.objectIds) {
        *out << ' ' << id;
    }
    *out << " counts";
    for (const size_t count : summary.chunkCounts) {
        *out << ' ' << count;
    }
}

StreamSummary summaryOf(const RIFFOMNIChunk& file)
{
    StreamSummary summary;
    for (const MxStChunk& stream : file.listMxSt.streams) {
        summary.objectIds.push_back(stream.mxOb.objectId);
        summary.chunkCounts.push_back(stream.listMxDa.chunks.size());
    }
    return summary;
}

// A stream of object 9 whose first data chunk is written by `first`, and a
// normal stream of object 7 after it.
ScriptBuilder::Bytes twoStreams(const Write& first)
{
    // A good chunk follows the damaged one in the same list, and a good stream follows both. The
    // first count then shows whether the rest of the list was given up, and id 7 whether the
    // parser got back to the next stream.
    return fileWithStreamList([&](ScriptBuilder& b) {
        b.mxSt([&] {
            b.mxOb({.objectId = 9});
            b.list("MxDa", [&] {
                first(b);
                b.mxCh({.objectId = 9});
            });
        });
        b.stream(leafStream(7));
    });
}

// Writes `write`, then overwrites the size field of what it wrote with `size`.
Write withSize(uint32_t size, Write write)
{
    // The size field starts 4 bytes into the chunk, behind the tag. It is patched after the chunk
    // is written, so the bytes around it stay as they were and the case has one wrong number. Both
    // arguments are captured by copy because the returned function outlives this call.
    return [size, write](ScriptBuilder& b) {
        int32_t at = 0;
        b.mark(at);
        write(b);
        b.patchU32(at + 4, size);
    };
}

TEST(ParseRIFFOMNI, DamagedSizesNeverStallOrGoBack)
{
    // With the 8 bytes of head the chunk's total becomes 0, so the chunk after it would begin
    // where it begins itself.
    constexpr uint32_t wrapsToZero = 4294967288u;
    // 2^31 is the lowest value with the sign bit set, so it is negative when taken as a signed
    // 32-bit number.
    constexpr uint32_t highBit = 2147483648u;
    const Write dataChunk = [](ScriptBuilder& b) { b.mxCh({.objectId = 9}); };
    const Write padChunk = [](ScriptBuilder& b) { b.pad(2); };
    struct Case {
        const char* name;
        ScriptBuilder::Bytes file;
        std::string log;
        StreamSummary streams;
    };
    // A summary lists the ids, then the chunk counts. In DataChunkWrapsToZero the damaged chunk is
    // itself kept and the good one behind it is lost, hence 1; in PadWrapsToZero the pad adds no
    // chunk, hence 0. In ObjectWrapsToZero id 9 has been read before the rest of its stream is
    // given up, so the data list is missing.
    const Case cases[] = {
        // A chunk that does not reach past its own offset gives up the rest of its container.
        {"TopChunkWrapsToZero", fileAfterHeader([](ScriptBuilder& b) {
             b.head("XYZW", wrapsToZero).u32(0);
             b.streamList({leafStream(9)});
         }),
         "ERROR: Unrecognized RIFFOMNI subchunk chunk type XYZW at 32\n", {}},
        {"TopChunkHighBit", fileAfterHeader([](ScriptBuilder& b) {
             b.head("XYZW", highBit).u32(0);
             b.streamList({leafStream(9)});
         }),
         "ERROR: Unrecognized RIFFOMNI subchunk chunk type XYZW at 32\n", {}},
        {"StreamListWrapsToZero", fileAfterHeader(withSize(wrapsToZero, [](ScriptBuilder& b) {
             b.streamList({leafStream(9)});
         })),
         "", {}},
        {"StreamWrapsToZero", fileWithStreamList([](ScriptBuilder& b) {
             // The damaged stream is still added, but empty, and the list ends there, so stream 7
             // is not reached.
             withSize(wrapsToZero, [](ScriptBuilder& s) { s.stream(leafStream(9)); })(b);
             b.stream(leafStream(7));
         }),
         "", {{0}, {0}}},
        // Past the input: the stream is parsed to the input's end.
        {"StreamHighBit", fileWithStreamList([](ScriptBuilder& b) {
             // The first stream now runs over the second, which starts at 44 + 190 = 234 and is
             // reported as a chunk that does not belong in a stream.
             withSize(highBit, [](ScriptBuilder& s) { s.stream(leafStream(9)); })(b);
             b.stream(leafStream(7));
         }),
         "ERROR: Unexpected MxSt subchunk type MxSt (ID 7) at 234\n", {{9}, {1}}},
        {"ObjectWrapsToZero", fileWithStreamList([](ScriptBuilder& b) {
             b.mxSt([&] {
                 withSize(wrapsToZero, [](ScriptBuilder& s) { s.mxOb({.objectId = 9}); })(b);
                 b.list("MxDa", [&] { b.mxCh({.objectId = 9}); });
             });
             b.stream(leafStream(7));
         }),
         "", {{9, 7}, {0, 1}}},
        {"DataChunkWrapsToZero", twoStreams(withSize(wrapsToZero, dataChunk)), "", {{9, 7}, {1, 1}}},
        {"PadWrapsToZero", twoStreams(withSize(wrapsToZero, padChunk)), "", {{9, 7}, {0, 1}}},
        // A chunk reaching past the input ends its list at the input's end, but
        // the stream list goes on after the list's stated end. Having reached the
        // end once, the input reads no more texts: the next object's empty name
        // leaves its id to be read from the bytes 0 'o' 'b' 'j'.
        {"DataChunkHighBit", twoStreams(withSize(highBit, dataChunk)), "", {{9, 0x6A626F00}, {1, 1}}},
        {"PadHighBit", twoStreams(withSize(highBit, padChunk)), "", {{9, 0x6A626F00}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returning at all is part of the test: a parser that moved on by a total of 0 would read
        // the same chunk for ever.
        const auto parsed = parseFile(c.file);
        EXPECT_EQ(parsed.log, c.log);
        EXPECT_EQ(summaryOf(parsed.file), c.streams);
    }
}

TEST(ParseRIFFOMNI, TruncatedFilesKeepWhatWasParsed)
{
    StreamShape first = leafStream(5);
    first.chunks.push_back({.objectId = 5, .payload = {4, 5, 6, 7, 8, 9}});
    const auto whole = ScriptBuilder::scriptFile({first, leafStream(7)});
    // Offsets in `whole`: the stream list at 52, the first stream's object at 72,
    // its data list at 216, its data chunks at 228 and 254; the second stream at 282.
    ASSERT_EQ(whole.size(), 472u);
    struct Case {
        const char* name;
        size_t length;
        std::string log;
        StreamSummary streams;
    };
    // A chunk counts once its tag is whole: at 279 the second one has three of its six media bytes
    // and at 260 half of its size field, yet both are kept. At 150 the object's id has been read,
    // but at 76 there is just its tag, 72 to 75, so the id stays 0. At 60 the list's type is read
    // as four zero bytes, and the message prints them as they are.
    const Case cases[] = {
        {"BeforeSecondStream", 282, "", {{5}, {2}}},
        {"InsideSecondChunksMedia", 279, "", {{5}, {2}}},
        {"InsideSecondChunksSize", 260, "", {{5}, {2}}},
        // Three tag bytes: no known tag 2, 4 or 6 bytes on, and the message names the input's end.
        {"InsideSecondChunksTag", 257,
         std::string("ERROR: Unrecognized LISTMxDa subchunk type MxC") + '\0' + " at 257\n", {{5}, {1}}},
        {"InsideObjectsBlock", 150, "", {{5}, {0}}},
        {"InsideObjectsHead", 76, "", {{0}, {0}}},
        {"StreamListWithoutStreams", 64, "", {}},
        {"StreamListTypeMissing", 60, std::string("ERROR: Unrecognized RIFFOMNI LIST type ") + std::string(4, '\0') +
                                          " at 52\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptBuilder::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        const auto parsed = parseFile(cut);
        EXPECT_EQ(parsed.log, c.log);
        EXPECT_EQ(summaryOf(parsed.file), c.streams);
        // The containers still state their uncut sizes, so the parser must stop at the input's end
        // and not at theirs.
        EXPECT_EQ(parsed.endPosition, static_cast<int32_t>(c.length));
    }
}

TEST(ParseRIFFOMNI, MissingFinalPadByteEndsEveryContainerAtTheInputsEnd)
{
    auto bytes = ScriptBuilder::scriptFile({leafStream(5), leafStream(7)});
    // The last data chunk has three media bytes: its pad byte is the file's last byte.
    ASSERT_EQ(bytes.back(), 0);
    bytes.pop_back();
    // The RIFF size is set to match the shorter file, 443 - 8 = 435, while the containers inside
    // still state sizes that reach one byte past the end.
    const auto riffSize = static_cast<uint32_t>(bytes.size() - 8);
    ScriptBuilder::Bytes patched = ScriptBuilder().raw(bytes).patchU32(4, riffSize).take();
    const auto parsed = parseFile(patched);
    EXPECT_EQ(parsed.log, "");
    // 8 + 435 = 443 is odd and rounds up to 444, one more than the file has.
    EXPECT_EQ(parsed.file.totalSize, static_cast<int32_t>(patched.size()) + 1);
    EXPECT_EQ(summaryOf(parsed.file), (StreamSummary{{5, 7}, {1, 1}}));
}
