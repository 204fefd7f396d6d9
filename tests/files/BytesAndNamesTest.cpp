#include "files/Bytes.h"
#include "files/OutputNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace RipUtil;

TEST(BytesToInt, AssemblesByOrderAndSignedness)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ByteOrder order;
        Signedness signedness;
        int32_t expected;
    };
    const Case cases[] = {
        {"LittleEndianPair", {0x01, 0x02}, ByteOrder::little, Signedness::unsignedValue, 513},
        {"BigEndianPair", {0x01, 0x02}, ByteOrder::big, Signedness::unsignedValue, 258},
        {"SignedByte", {0xFF}, ByteOrder::little, Signedness::signedValue, -1},
        {"UnsignedByte", {0xFF}, ByteOrder::little, Signedness::unsignedValue, 255},
        {"SignedPairMinimum", {0x00, 0x80}, ByteOrder::little, Signedness::signedValue, -32768},
        {"SignedPairMaximum", {0xFF, 0x7F}, ByteOrder::little, Signedness::signedValue, 32767},
        {"SignedTriple", {0xFF, 0xFF, 0xFF}, ByteOrder::little, Signedness::signedValue, -1},
        {"UnsignedQuadWraps", {0xFF, 0xFF, 0xFF, 0xFF}, ByteOrder::little, Signedness::unsignedValue, -1},
        {"QuadBigEndian", {0x12, 0x34, 0x56, 0x78}, ByteOrder::big, Signedness::unsignedValue, 0x12345678},
        {"OtherOrderIsLittle", {0x01, 0x02}, static_cast<ByteOrder>(7), Signedness::unsignedValue, 513},
        {"OtherSignednessIsUnsigned", {0xFF}, ByteOrder::little, static_cast<Signedness>(0), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytesToInt(static_cast<int>(c.bytes.size()), c.bytes.data(), c.order, c.signedness), c.expected);
    }
}

TEST(TagEquals, ComparesExactlyFourBytes)
{
    EXPECT_FALSE(tagEquals("RIFF", "OMNI"));
    EXPECT_TRUE(tagEquals("RIFF", "RIFF"));
    EXPECT_TRUE(tagEquals("RIFFx", "RIFFy"));
    EXPECT_FALSE(tagEquals("pad ", "PAD "));
}

TEST(NumberText, SignedAndUnsigned)
{
    EXPECT_EQ(intToText(-5), "-5");
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(INT32_MIN), "-2147483648");
    EXPECT_EQ(uintToText(UINT32_MAX), "4294967295");
    EXPECT_EQ(uintToText(0), "0");
}

// The join adds nothing and changes nothing: what a base or label holds
// (mended before, where names are made from a path or an object) reaches the
// name byte for byte, however hostile.
TEST(OutputName, JoinsBaseObjectAndSuffixByteForByte)
{
    const std::string longBase = "dir/" + std::string(250, 'b');
    struct Case {
        const char* name;
        std::string base;
        ObjectPart object;
        std::string suffix;
        std::string expected;
    };
    const Case cases[] = {
        {"WholeInputFile", "out/demo.si", {}, "-log.txt", "out/demo.si-log.txt"},
        {"ObjectFile", "demo", {"wav", 12, ""}, ".wav", "demo-wav-12.wav"},
        {"Labelled", "demo", {"flc", 7, "intro"}, "-3.bmp", "demo-flc-7-intro-3.bmp"},
        {"NegativeId", "demo", {"raw", -5, ""}, ".bin", "demo-raw--5.bin"},
        {"LowestId", "d", {"bmp", INT32_MIN, ""}, ".bmp", "d-bmp--2147483648.bmp"},
        {"ControlBytes", std::string("a\x01\x1b[31m\x7f", 8), {"smk", 3, "_._x"}, ".smk",
         std::string("a\x01\x1b[31m\x7f", 8) + "-smk-3-_._x.smk"},
        {"DotsAlone", "..", {"wav", 1, ".."}, ".wav", "..-wav-1-...wav"},
        {"EmptyBase", "", {"wav", 1, ""}, ".wav", "-wav-1.wav"},
        {"NonAscii", "caf\xc3\xa9/\xe6\xbc\xa2\xff", {"phoneme", 8, "z\xc3\xb3"}, ".gif",
         "caf\xc3\xa9/\xe6\xbc\xa2\xff-phoneme-8-z\xc3\xb3.gif"},
        {"LongBase", longBase, {"wav", 2147483647, std::string_view("nnnn")}, ".wav",
         longBase + "-wav-2147483647-nnnn.wav"},
        {"NoSuffix", "x", {"raw", 0, ""}, "", "x-raw-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outputName(c.base, c.object, c.suffix), c.expected);
    }
}

TEST(OutputBaseName, TakesTheLastComponent)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\LEGO\\Scripts\\ISLE.SI", "ISLE.SI"},
        {"data/act1/ACT1.SI", "ACT1.SI"},
        {"ISLE.SI", "ISLE.SI"},
        {"a/b\\c.si", "c.si"},
        {"dir/sub/", "sub"},
        {"dir\\sub\\", "sub"},
        {"", ""},
        {"/", ""},
#if defined(_WIN32)
        // A name in a drive's current folder.
        {"C:ISLE.SI", "ISLE.SI"},
        {"d:cdemo.si", "cdemo.si"},
#else
        {"C:ISLE.SI", "C:ISLE.SI"},
#endif
        {"1:x.si", "1:x.si"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(outputBaseName(c.path), c.expected);
    }
    EXPECT_EQ(lastSeparator(""), -1);
    EXPECT_EQ(lastSeparator("abc"), -1);
    EXPECT_EQ(lastSeparator("a/b\\c"), 3);
}
