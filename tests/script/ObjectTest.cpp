#include "builder/ScriptBuilder.h"
#include "files/RipInput.h"
#include "script/Parser.h"
#include "tests/script/ParseSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

using namespace LegoIsland;
using ParseSupport::parseAt;
using ParseSupport::parseFile;
using RipUtil::RipInput;
using ScriptBuild::ObjectShape;
using ScriptBuild::ScriptBuilder;

namespace {

using Write = std::function<void(ScriptBuilder&)>;

// Offset of the byte after objinf (or after its run length when there is no
// objinf) in an object whose type name and name are empty.
constexpr int32_t fieldsEnd = 110;

auto parseObject = [](MxObChunk& record, RipInput& input, RipUtil::RipLog& log) { parseMxOb(record, input, log); };

// A file with one stream: the object `object`, then a data list of one chunk.
ScriptBuilder::Bytes fileWithObject(const Write& object)
{
    return ParseSupport::fileWithStream([&](ScriptBuilder& b) {
        object(b);
        b.list("MxDa", [&] { b.mxCh({.objectId = 1}); });
    });
}

// The reference points into the parsed result, so that result must be kept in a variable while the
// stream is in use. A wrong count is only reported, but at() throws if there is no stream at all.
const MxStChunk& onlyStream(const ParseSupport::ParsedFile& parsed)
{
    EXPECT_EQ(parsed.file.listMxSt.streams.size(), 1u);
    return parsed.file.listMxSt.streams.at(0);
}

} // namespace

// Values at the top of their range show how each field is stored: a typeId of 65535 stays
// positive, while a 32-bit unk1 of 4294967295 reads back as -1. The tail words stay unsigned.
// Bytes above 127 in a name are kept as they are.
TEST(ParseMxOb, LeafObjectFieldsAsStored)
{
    ObjectShape shape{.typeId = 65535,
                    .typeName = "MxStill",
                    .unk1 = 4294967295u,
                    .name = "Bird\xE9",
                    .objectId = 42,
                    .unk5 = 5,
                    .unk6 = 6,
                    .unk7 = 7,
                    .unk8 = 2147483648u,
                    .objinf = "info",
                    .filename = "C:\\a.bmp",
                    .unkTail = {1, 2, 3, 4, 5, 4294967295u}};
    // Rising values make a block read one byte too early or too late differ from the expected one.
    std::iota(shape.unkBlock.begin(), shape.unkBlock.end(), uint8_t{1});
    int32_t after = 0;
    // The object starts at 6, not 0, and another chunk follows it, so both its offset and its end
    // are tested apart from the bounds of the input.
    const auto bytes = ScriptBuilder().fill(6).mxOb(shape).mark(after).chunk("next", {}).take();
    const auto parsed = parseAt<MxObChunk>(bytes, 6, parseObject);
    const MxObChunk& object = parsed.record;
    EXPECT_EQ(parsed.log, "");
    EXPECT_EQ(object.kind, ChunkKind::MxOb);
    EXPECT_EQ(object.offset, 6);
    EXPECT_EQ(object.totalSize, after - 6);
    EXPECT_EQ(object.typeId, 65535);
    EXPECT_EQ(object.typeName, "MxStill");
    EXPECT_EQ(object.unk1, -1);
    EXPECT_EQ(object.name, "Bird\xE9");
    EXPECT_EQ(object.objectId, 42);
    EXPECT_EQ(object.unk5, 5);
    EXPECT_EQ(object.unk6, 6);
    EXPECT_EQ(object.unk7, 7);
    EXPECT_EQ(object.unk8, -2147483647 - 1);
    EXPECT_EQ(object.unkBlock, shape.unkBlock);
    EXPECT_EQ(object.objinfRunlen, 5);
    EXPECT_EQ(object.objinf, "info");
    EXPECT_EQ(object.filename, "C:\\a.bmp");
    EXPECT_EQ(object.unkTail, shape.unkTail);
    // This object has a file name and tail instead of a child list, so the list record keeps its
    // fresh values.
    EXPECT_EQ(object.listMxCh.kind, ChunkKind::none);
    EXPECT_EQ(object.listMxCh.listKind, ChunkKind::none);
    EXPECT_EQ(parsed.endPosition, after);
}

// A run length of zero means no text follows. Any other value means a text is there, but how far
// it reaches is decided by its zero byte alone. With run length 5 and "ab", three bytes are read;
// skipping five would start the file name two bytes late. The file name and tail are compared
// because they go wrong if reading resumes at the wrong byte.
TEST(ParseMxOb, ObjinfEndsAtItsZeroByteWhateverItsRunLength)
{
    struct Case {
        const char* name;
        std::optional<uint16_t> runlen;
        std::string objinf;
        int32_t expectedRunlen;
    };
    const Case cases[] = {
        {"NoObjinf", std::nullopt, "", 0},
        {"RunLengthFiveTextTwo", 5, "ab", 5},
        {"RunLengthOneTextFour", 1, "abcd", 1},
        {"RunLengthGivenTextEmpty", 9, "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = ScriptBuilder()
                               .mxOb({.objectId = 3, .objinfRunlen = c.runlen, .objinf = c.objinf,
                                      .filename = "f.wav", .unkTail = {9, 8, 7, 6, 5, 4}})
                               .take();
        const auto parsed = parseAt<MxObChunk>(bytes, 0, parseObject);
        EXPECT_EQ(parsed.log, "");
        EXPECT_EQ(parsed.record.objinfRunlen, c.expectedRunlen);
        EXPECT_EQ(parsed.record.objinf, c.objinf);
        EXPECT_EQ(parsed.record.filename, "f.wav");
        EXPECT_EQ(parsed.record.unkTail, (std::array<uint32_t, 6>{9, 8, 7, 6, 5, 4}));
    }
}

TEST(ParseMxOb, CompositeObjectThreeLevelsDeep)
{
    const ObjectShape grandchild{.name = "C", .objectId = 4, .filename = "c.wav"};
    // The file name and tail given here are not in the parsed result, because an object with
    // children has a list in their place.
    const ObjectShape shape{.name = "P",
                          .objectId = 1,
                          .filename = "ignored",
                          .unkTail = {1, 1, 1, 1, 1, 1},
                          .children = {{.name = "A", .objectId = 2, .filename = "a.wav"},
                                       {.name = "B", .objectId = 3, .children = {grandchild}}},
                          .leadWord = 77};
    const auto bytes = ScriptBuilder().mxOb(shape).take();
    const auto parsed = parseAt<MxObChunk>(bytes, 0, parseObject);
    const MxObChunk& parent = parsed.record;
    EXPECT_EQ(parsed.log, "");
    EXPECT_EQ(parsed.endPosition, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(parent.objectId, 1);
    EXPECT_EQ(parent.filename, "");
    EXPECT_EQ(parent.unkTail, (std::array<uint32_t, 6>{}));

    const LISTMxChChunk& list = parent.listMxCh;
    EXPECT_EQ(list.kind, ChunkKind::LIST);
    EXPECT_EQ(list.listKind, ChunkKind::MxCh);
    EXPECT_EQ(list.listTag, "MxCh");
    // The terms are the head, typeId, the empty type name, unk1, the name "P" with its zero byte,
    // objectId with unk5 to unk8, unkBlock and the run length. They add up to 111, so a nested
    // list can start at an odd offset.
    EXPECT_EQ(list.offset, 8 + 2 + 1 + 4 + 2 + 20 + 72 + 2);
    EXPECT_EQ(list.leadWord, 77);
    // The list ends where the object's data ends; the object's pad byte follows.
    EXPECT_EQ(list.offset + list.totalSize, parent.offset + 8 + parent.dataSize);
    // The data is 111 - 8 = 103 bytes of fields plus a list of even size, so it is odd and a pad
    // byte follows.
    EXPECT_EQ(parent.dataSize % 2, 1);
    ASSERT_EQ(list.children.size(), 2u);
    // A list head takes 12 bytes and the lead word 4 more, so the first child starts 16 bytes in.
    EXPECT_EQ(list.children[0].offset, list.offset + 16);
    EXPECT_EQ(list.children[0].objectId, 2);
    EXPECT_EQ(list.children[0].name, "A");
    EXPECT_EQ(list.children[0].filename, "a.wav");
    EXPECT_EQ(list.children[0].listMxCh.listKind, ChunkKind::none);
    const MxObChunk& second = list.children[1];
    EXPECT_EQ(second.objectId, 3);
    EXPECT_EQ(second.filename, "");
    ASSERT_EQ(second.listMxCh.children.size(), 1u);
    EXPECT_EQ(second.listMxCh.children[0].objectId, 4);
    EXPECT_EQ(second.listMxCh.children[0].name, "C");
    EXPECT_EQ(second.listMxCh.children[0].filename, "c.wav");
}

TEST(ParseLISTMxCh, RandReplacesTheLeadWordAndShortensTheList)
{
    struct Case {
        const char* name;
        bool rand;
        int32_t dataSize;
        int32_t totalSize;
        int32_t leadWord;
        int32_t childOffset;
    };
    // One child of 136 bytes after a lead word (4) or "RAND" and 15 bytes (19).
    const Case cases[] = {
        {"LeadWord", false, 140, 152, 0x01020304, 16},
        {"Rand", true, 155, 167, 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectShape shape{.composite = true, .children = {{.objectId = 6, .filename = "c"}}, .rand = c.rand,
                        .leadWord = 0x01020304};
        shape.randBytes.fill('M');
        const auto bytes = ScriptBuilder().fill(fieldsEnd).mxOb(shape).take();
        const int32_t listAt = fieldsEnd + fieldsEnd;
        const auto parsed = parseAt<LISTMxChChunk>(
            bytes, listAt, [](LISTMxChChunk& record, RipInput& input, RipUtil::RipLog& log) { parseLISTMxCh(record, input, log); });
        const LISTMxChChunk& list = parsed.record;
        EXPECT_EQ(parsed.log, "");
        EXPECT_EQ(list.offset, listAt);
        EXPECT_EQ(list.dataSize, c.dataSize);
        EXPECT_EQ(list.totalSize, c.totalSize);
        EXPECT_EQ(list.bodySize(), c.totalSize - 12);
        EXPECT_EQ(list.leadWord, c.leadWord);
        ASSERT_EQ(list.children.size(), 1u);
        EXPECT_EQ(list.children[0].offset, listAt + c.childOffset);
        EXPECT_EQ(list.children[0].objectId, 6);
        EXPECT_EQ(list.children[0].filename, "c");
        EXPECT_EQ(parsed.endPosition, listAt + c.totalSize);
    }
}

// Each stray chunk stands between objects 2 and 3. Both must survive and nothing may be taken from
// inside the stray one, so the objects with id 8 must not show up. Unlike a data list, a child
// list does not search ahead for a known tag: an unknown one is reported at its own offset and
// skipped by its size.
TEST(ParseLISTMxCh, ChunksThatAreNotObjectsAreReportedAndSkipped)
{
    struct Case {
        const char* name;
        Write stray;
        std::string message;
    };
    const Case cases[] = {
        {"Pad", [](ScriptBuilder& b) { b.pad(2); }, "Unexpected LISTMxCh subchunk type pad  (ID 11)"},
        {"DataList", [](ScriptBuilder& b) { b.list("MxDa", [&] { b.mxOb({.objectId = 8}); }); },
         "Unexpected LISTMxCh LIST type MxDa (ID 9)"},
        {"ChildList", [](ScriptBuilder& b) { b.list("MxCh", [&] { b.mxOb({.objectId = 8}); }); },
         "Unexpected LISTMxCh LIST type MxCh (ID 10)"},
        {"UnknownListType", [](ScriptBuilder& b) { b.list("abcd", [] {}); }, "Unrecognized LISTMxCh LIST type abcd"},
        {"UnknownTag", [](ScriptBuilder& b) { b.chunk("q\x01\x02r", {5}); },
         "Unrecognized LISTMxCh subchunk chunk type q\x01\x02r"},
        {"DataChunk", [](ScriptBuilder& b) { b.mxCh({.objectId = 8}); }, "Unexpected LISTMxCh subchunk type MxCh (ID 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by mark() while the object is being built, so it holds the right offset only once
        // the bytes are complete.
        int32_t strayAt = 0;
        const auto bytes = ScriptBuilder()
                               .mxOb({.objectId = 1,
                                      .children = {{.objectId = 2}},
                                      .childContent =
                                          [&](ScriptBuilder& b) {
                                              b.mark(strayAt);
                                              c.stray(b);
                                              b.mxOb({.objectId = 3});
                                          }})
                               .take();
        const auto parsed = parseAt<MxObChunk>(bytes, 0, parseObject);
        EXPECT_EQ(parsed.log, "ERROR: " + c.message + " at " + std::to_string(strayAt) + "\n");
        const auto& children = parsed.record.listMxCh.children;
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0].objectId, 2);
        EXPECT_EQ(children[1].objectId, 3);
    }
}

// Only the tag LIST decides that a child list follows; the list's type is recorded but not
// checked. Its content is then judged by the rules for child lists, so the data chunk is reported
// even though the list calls itself MxDa.
TEST(ParseMxOb, AnyListAfterTheFieldsIsTheChildList)
{
    int32_t dataChunkAt = 0;
    const auto bytes = ScriptBuilder()
                           .mxOb({.objectId = 1,
                                  .childContent = [&](ScriptBuilder& b) { b.mark(dataChunkAt).mxCh({.objectId = 1}); },
                                  .childListType = "MxDa"})
                           .take();
    const auto parsed = parseAt<MxObChunk>(bytes, 0, parseObject);
    EXPECT_EQ(parsed.log,
              "ERROR: Unexpected LISTMxCh subchunk type MxCh (ID 10) at " + std::to_string(dataChunkAt) + "\n");
    EXPECT_EQ(parsed.record.listMxCh.listKind, ChunkKind::MxDa);
    EXPECT_EQ(parsed.record.listMxCh.listTag, "MxDa");
    EXPECT_TRUE(parsed.record.listMxCh.children.empty());
    EXPECT_EQ(parsed.record.filename, "");
}

// All three objects are parsed into the stream's one record. Numbers and texts are those of the
// last object, and texts it leaves empty are emptied, so "First" and "o1" are gone. Since
// readString appends to the text it is given, the old text has to be cleared first, or the names
// would run together as N1N2N3. The children of the first two objects pile up in file order, and
// the third, which has none, leaves them alone.
TEST(ParseMxOb, SecondObjectInAStreamKeepsLaterTextsAndAppendsChildren)
{
    const auto parsed = parseFile(fileWithObject([](ScriptBuilder& b) {
        b.mxOb({.typeName = "First", .name = "N1", .objectId = 1, .objinf = "o1", .children = {{.objectId = 2}}});
        b.mxOb({.typeId = typeCode(ObjectType::composite), .name = "N2", .objectId = 9, .children = {{.objectId = 3}, {.objectId = 4}}});
        b.mxOb({.name = "N3", .objectId = 10, .filename = "f3"});
    }));
    EXPECT_EQ(parsed.log, "");
    const MxObChunk& object = onlyStream(parsed).mxOb;
    EXPECT_EQ(object.typeId, 0);
    EXPECT_EQ(object.typeName, "");
    EXPECT_EQ(object.name, "N3");
    EXPECT_EQ(object.objinf, "");
    EXPECT_EQ(object.objectId, 10);
    EXPECT_EQ(object.filename, "f3");
    ASSERT_EQ(object.listMxCh.children.size(), 3u);
    EXPECT_EQ(object.listMxCh.children[0].objectId, 2);
    EXPECT_EQ(object.listMxCh.children[1].objectId, 3);
    EXPECT_EQ(object.listMxCh.children[2].objectId, 4);
    EXPECT_EQ(onlyStream(parsed).listMxDa.chunks.size(), 1u);
}

TEST(ParseMxOb, NestingStopsAtDepth255)
{
    // Object ids 1 to 300, each the only child of the one before.
    ObjectShape shape{.objectId = 300, .filename = "deepest"};
    // Built from the innermost object outwards. Each step moves the finished tree into a new
    // parent, which then becomes the current shape, so the deep tree is never copied. The unsigned
    // id ends the loop when it reaches 0.
    for (uint32_t id = 299; id >= 1; --id) {
        ObjectShape parent{.objectId = id};
        parent.children.push_back(std::move(shape));
        shape = std::move(parent);
    }
    const auto parsed = parseFile(fileWithObject([&](ScriptBuilder& b) { b.mxOb(shape); }));

    const MxObChunk* object = &onlyStream(parsed).mxOb;
    // Object 1 is at depth 0, so an object's id is its depth plus one. Going down maxObjectDepth
    // links ends at object 256, at depth 255.
    for (int depth = 0; depth < maxObjectDepth; ++depth) {
        ASSERT_EQ(object->listMxCh.children.size(), 1u) << "depth " << depth;
        object = &object->listMxCh.children[0];
    }
    EXPECT_EQ(object->objectId, 256);
    // The deepest object keeps its own fields, but its list is not even recorded; only the error
    // tells that one was there. All names are empty, so that list starts exactly fieldsEnd bytes
    // into the object.
    EXPECT_EQ(object->listMxCh.kind, ChunkKind::none);
    EXPECT_EQ(object->listMxCh.offset, -1);
    EXPECT_TRUE(object->listMxCh.children.empty());
    EXPECT_EQ(object->filename, "");
    EXPECT_EQ(parsed.log, "ERROR: LISTMxCh nested too deeply at " + std::to_string(object->offset + fieldsEnd) + "\n");
    // The stream goes on after the object.
    EXPECT_EQ(onlyStream(parsed).listMxDa.chunks.size(), 1u);
}

TEST(ParseMxOb, ChildListsReachingPastTheirObjectAreParsedOnlyInsideIt)
{
    // Sixty objects in a row, each ending right after the head of a child list
    // that claims to run on over all the objects after it. Each list is cut off
    // at its object's end; were it not, every list would parse all later objects
    // again, once per nesting level.
    constexpr uint32_t objects = 60;
    const auto parsed = parseFile(fileWithObject([&](ScriptBuilder& b) {
        std::vector<int32_t> lists;
        for (uint32_t id = 1; id <= objects; ++id) {
            int32_t at = 0;
            b.mark(at).mxOb({.objectId = id, .composite = true});
            lists.push_back(at + fieldsEnd);
        }
        // The sizes can be patched only after all the objects are written, because each one must
        // reach to the end of the last. The size field is 4 bytes into the list, and the 8 head
        // bytes do not count towards it.
        for (const int32_t list : lists) {
            b.patchU32(list + 4, static_cast<uint32_t>(b.position() - list - 8));
        }
    }));
    EXPECT_EQ(parsed.log, "");
    const MxObChunk& object = onlyStream(parsed).mxOb;
    // The objects follow one another in the stream and share its record, so the last id remains.
    // Inside its own object each list has no room for a child after its head.
    EXPECT_EQ(object.objectId, static_cast<int32_t>(objects));
    EXPECT_EQ(object.listMxCh.listKind, ChunkKind::MxCh);
    EXPECT_TRUE(object.listMxCh.children.empty());
    EXPECT_EQ(onlyStream(parsed).listMxDa.chunks.size(), 1u);
}

// The text stops at a zero byte and not at the object's end, so the fields after it are read from
// the wrong place. The object states 20 bytes of data, and the input goes back to the end this
// gives, which is why the data list is still found intact.
TEST(ParseMxOb, NameWithoutZeroByteRunsOnButTheStreamGoesOn)
{
    const auto parsed = parseFile(fileWithObject([](ScriptBuilder& b) {
        const auto object = b.open("MxOb");
        b.u16(3).text("T").u32(0).chars("NAME-NO-END!");
        b.close(object);
    }));
    EXPECT_EQ(parsed.log, "");
    const MxObChunk& object = onlyStream(parsed).mxOb;
    // The name runs into the data list's head, up to the first zero byte of its size (26).
    EXPECT_EQ(object.name, "NAME-NO-END!LIST\x1A");
    EXPECT_EQ(object.objectId, 0x784D0000); // the rest of the size, then "Mx"
    EXPECT_EQ(object.typeName, "T");
    ASSERT_EQ(onlyStream(parsed).listMxDa.chunks.size(), 1u);
    EXPECT_EQ(onlyStream(parsed).listMxDa.chunks[0].objectId, 1);
}

// The text is appended to what the string already holds, and the zero byte is consumed but not
// stored. So "abc" followed by a zero leaves the position at 4. The end mark is set as soon as the
// last byte has been read, even if that byte is the closing zero. The long rows place the zero
// just before and just after the 256-byte mark, where a reader working in runs of that length
// could lose or repeat a byte.
TEST(ReadString, StopsAtZeroOrAtTheEnd)
{
    struct Case {
        const char* name;
        std::string input;
        int32_t start;
        bool startAtEnd;
        std::string text;
        int32_t position;
        bool atEnd;
    };
    const std::string runOf300(300, 'x');
    const Case cases[] = {
        {"StopsAtZero", std::string("abc\0def", 7), 0, false, "abc", 4, false},
        {"EmptyText", std::string("\0abc", 4), 0, false, "", 1, false},
        {"FromTheMiddle", std::string("abc\0def", 7), 4, false, "def", 7, true},
        {"RunsToTheEnd", "abc", 0, false, "abc", 3, true},
        {"ZeroIsTheLastByte", std::string("ab\0", 3), 0, false, "ab", 3, true},
        {"OneByteInput", "q", 0, false, "q", 1, true},
        {"EmptyInput", "", 0, false, "", 0, true},
        {"AtEndAlready", std::string("abc\0", 4), 0, true, "", 0, true},
        {"HighBytesKept", std::string("\xFF\x80\0", 3), 0, false, "\xFF\x80", 3, true},
        {"LongerThanOneRun", runOf300 + std::string("\0tail", 5), 0, false, runOf300, 301, false},
        {"ZeroEndsTheFirstRun", std::string(255, 'y') + std::string("\0z", 2), 0, false, std::string(255, 'y'), 256,
         false},
        {"ZeroStartsTheSecondRun", std::string(256, 'y') + std::string("\0z", 2), 0, false, std::string(256, 'y'),
         257, false},
        {"LongTextToTheEnd", runOf300 + runOf300, 0, false, runOf300 + runOf300, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes(c.input.begin(), c.input.end());
        RipInput input("t", bytes);
        // Moving to the end sets the end mark, and moving back to the start does not clear it.
        // readString then adds nothing and leaves the position at 0, although unread bytes lie
        // ahead.
        if (c.startAtEnd) {
            input.seekTo(input.size());
        }
        input.seekTo(c.start);
        std::string text = "pre:";
        readString(input, text);
        EXPECT_EQ(text, "pre:" + c.text);
        EXPECT_EQ(input.position(), c.position);
        EXPECT_EQ(input.atEnd(), c.atEnd);
    }
}

// Child objects hold lists of further objects, so a copy has to go all the way down. The leaf is
// changed two levels below the copied object, where a copy that shared its inner lists would
// change the source too.
TEST(ChunkRecords, CopyOfAStreamIsIndependentOfItsSource)
{
    const ObjectShape shape{.objectId = 1,
                          .children = {{.objectId = 2, .children = {{.name = "leaf", .objectId = 3}}}}};
    const auto parsed = parseFile(fileWithObject([&](ScriptBuilder& b) { b.mxOb(shape); }));
    const MxStChunk& source = onlyStream(parsed);
    MxStChunk copy = source;
    // Both a reference into the copy and one into the source are used, so neither tree may be
    // replaced or resized above the leaf before the checks are done.
    MxObChunk& copiedLeaf = copy.mxOb.listMxCh.children.at(0).listMxCh.children.at(0);
    EXPECT_EQ(copiedLeaf.name, "leaf");
    EXPECT_EQ(copiedLeaf.offset, source.mxOb.listMxCh.children[0].listMxCh.children[0].offset);
    EXPECT_EQ(copy.listMxDa.chunks.size(), 1u);

    copiedLeaf.name = "changed";
    copiedLeaf.listMxCh.children.push_back({});
    copy.listMxDa.chunks.clear();
    const MxObChunk& sourceLeaf = source.mxOb.listMxCh.children[0].listMxCh.children[0];
    EXPECT_EQ(sourceLeaf.name, "leaf");
    EXPECT_TRUE(sourceLeaf.listMxCh.children.empty());
    EXPECT_EQ(source.listMxDa.chunks.size(), 1u);
}
