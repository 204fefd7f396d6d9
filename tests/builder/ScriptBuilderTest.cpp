#include "builder/ScriptBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_view_literals;
using ScriptBuild::ObjectShape;
using ScriptBuild::ScriptBuilder;

namespace {

std::string textOf(const ScriptBuilder::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

size_t u32At(const std::string& text, size_t offset)
{
    size_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<size_t>(static_cast<uint8_t>(text.at(offset + i))) << (8 * i);
    }
    return value;
}

} // namespace

TEST(ScriptBuilder, ChunksGetTheirSizesAndPadBytes)
{
    struct Case {
        const char* name;
        ScriptBuilder::Bytes bytes;
        std::string_view expected;
    };
    const Case cases[] = {
        {"OddChunk", ScriptBuilder().chunk("abcd", {1, 2, 3}).take(), "abcd\x03\0\0\0\x01\x02\x03\0"sv},
        {"EmptyChunk", ScriptBuilder().chunk("pad ", {}).take(), "pad \0\0\0\0"sv},
        {"ListCountsItsType", ScriptBuilder().list("MxDa", [](ScriptBuilder& b) { b.pad(1); }).take(),
         "LIST\x0E\0\0\0MxDapad \x01\0\0\0\0\0"sv},
        {"Riff", ScriptBuilder().riff([] {}).take(), "RIFF\x04\0\0\0OMNI"sv},
        {"HeadWithStatedSize", ScriptBuilder().head("MxCh", 4294967288u).take(), "MxCh\xF8\xFF\xFF\xFF"sv},
        {"ListHead", ScriptBuilder().listHead("MxSt", 4).take(), "LIST\x04\0\0\0MxSt"sv},
        {"Header", ScriptBuilder().mxHd({.unk1 = 1, .unk2 = 2, .unk3 = 3, .unk4 = 0x0405, .unk5 = 0x06070809}).take(),
         "MxHd\x0C\0\0\0\x01\0\x02\0\x03\0\x05\x04\x09\x08\x07\x06"sv},
        {"OffsetTable", ScriptBuilder().mxOf(7, {1}).take(), "MxOf\x08\0\0\0\x07\0\0\0\x01\0\0\0"sv},
        {"DataChunk",
         ScriptBuilder().mxCh({.flags = 0x0102, .objectId = 0x03040506, .word6 = 7, .word10 = 8, .payload = {9}}).take(),
         "MxCh\x0F\0\0\0\x02\x01\x06\x05\x04\x03\x07\0\0\0\x08\0\0\0\x09\0"sv},
        {"Texts", ScriptBuilder().chars("ab").text("cd").u8(1).u16(0x0203).u32(0x04050607).fill(2, 8).take(),
         "abcd\0\x01\x03\x02\x07\x06\x05\x04\x08\x08"sv},
        {"Nested", ScriptBuilder().mxSt([](ScriptBuilder& b) { b.list("MxDa", [] {}); }).take(),
         "MxSt\x0C\0\0\0LIST\x04\0\0\0MxDa"sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.bytes), std::string(c.expected));
    }
}

TEST(ScriptBuilder, LeafObjectFieldsInFileOrder)
{
    ObjectShape shape{.typeId = 0x0102,
                    .typeName = "T",
                    .unk1 = 0x11,
                    .name = "N",
                    .objectId = 0x22,
                    .unk5 = 0x33,
                    .unk6 = 0x44,
                    .unk7 = 0x55,
                    .unk8 = 0x66,
                    .objinf = "oi",
                    .filename = "f",
                    .unkTail = {1, 2, 3, 4, 5, 6}};
    shape.unkBlock.fill(0xAB);
    const std::string expected = std::string("MxOb\x85\0\0\0\x02\x01T\0\x11\0\0\0N\0"sv) +
                                 std::string("\x22\0\0\0\x33\0\0\0\x44\0\0\0\x55\0\0\0\x66\0\0\0"sv) +
                                 std::string(72, '\xAB') + std::string("\x03\0oi\0f\0"sv) +
                                 std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0\x05\0\0\0\x06\0\0\0\0"sv);
    EXPECT_EQ(textOf(ScriptBuilder().mxOb(shape).take()), expected);
}

TEST(ScriptBuilder, CompositeObjectWritesAChildListInsteadOfTheFileName)
{
    struct Case {
        const char* name;
        ObjectShape shape;
        std::string_view listStart;
    };
    ObjectShape rand{.filename = "unused", .children = {{}}, .rand = true};
    rand.randBytes.fill('r');
    const Case cases[] = {
        {"LeadWord", {.composite = true, .leadWord = 0x01020304}, "LIST\x08\0\0\0MxCh\x04\x03\x02\x01"sv},
        {"OtherType", {.composite = true, .childListType = "MxDa"}, "LIST\x08\0\0\0MxDa\0\0\0\0"sv},
        // 4 + 4 + 15 + a child of 127 bytes and its pad byte.
        {"Rand", rand, "LIST\x9F\0\0\0MxChRANDrrrrrrrrrrrrrrrMxOb\x7F\0\0\0"sv},
        {"ChildContent", {.childContent = [](ScriptBuilder& b) { b.pad(0); }}, "LIST\x10\0\0\0MxCh\0\0\0\0pad "sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = textOf(ScriptBuilder().mxOb(c.shape).take());
        // The fields of an object with empty texts take 102 bytes after its head.
        EXPECT_EQ(bytes.substr(110, c.listStart.size()), std::string(c.listStart));
        EXPECT_EQ(bytes.find("unused"), std::string::npos);
    }
}

TEST(ScriptBuilder, MarksAndPatches)
{
    int32_t second = 0;
    ScriptBuilder b;
    b.chunk("aaaa", {1}).mark(second).chunk("bbbb", {});
    EXPECT_EQ(second, 10);
    EXPECT_EQ(b.position(), 18);
    b.patchU32(second + 4, 0xFFFFFFFF);
    EXPECT_EQ(textOf(b.bytes()), std::string("aaaa\x01\0\0\0\x01\0bbbb\xFF\xFF\xFF\xFF"sv));
}

TEST(ScriptBuilder, WholeFileListsTheStreamOffsetsInItsTable)
{
    const auto bytes = ScriptBuilder::scriptFile({{.object = {.objectId = 1}}, {.object = {.objectId = 2}}});
    const std::string text = textOf(bytes);
    EXPECT_EQ(u32At(text, 4), bytes.size() - 8);
    EXPECT_EQ(text.substr(12, 8), std::string("MxHd\x0C\0\0\0"sv));
    ASSERT_EQ(text.substr(32, 12), std::string("MxOf\x0C\0\0\0\x02\0\0\0"sv));
    EXPECT_EQ(text.substr(52, 4), "LIST");
    EXPECT_EQ(text.substr(60, 4), "MxSt");
    const size_t first = text.find("MxSt", 64);
    const size_t second = text.find("MxSt", first + 4);
    EXPECT_EQ(first, 64u);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(u32At(text, 44), first);
    EXPECT_EQ(u32At(text, 48), second);
}
