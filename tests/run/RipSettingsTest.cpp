#include "run/Options.h"
#include "run/RipSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

using namespace RipUtil;

namespace {

RipSettings parse(std::vector<std::string> args)
{
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    RipSettings settings;
    parseOptions(static_cast<int>(argv.size()), argv.data(), settings);
    return settings;
}

} // namespace

TEST(ParseOptions, DefaultsWhenNothingIsGiven)
{
    const RipSettings s = parse({"tarnex", "a.si"});
    EXPECT_EQ(s.output, "");
    EXPECT_EQ(s.bufSize, 64000000);
    EXPECT_EQ(s.backgroundColor, 16711935);
    EXPECT_EQ(s.audSign, Signedness::unsignedValue);
    EXPECT_EQ(s.audEnd, ByteOrder::little);
    EXPECT_EQ(s.loopFadeLen, 5.0);
    EXPECT_EQ(s.loopFadeSil, 1.0);
    EXPECT_TRUE(s.audio);
    EXPECT_FALSE(s.ripData);
}

TEST(ParseOptions, LastArgumentIsNeverAnOptionName)
{
    EXPECT_EQ(parse({"tarnex", "a.si", "-o"}).output, "");
    EXPECT_EQ(parse({"tarnex", "a.si", "-o", "x"}).output, "x");
}

TEST(ParseOptions, ValuesAreNotConsumed)
{
    const RipSettings s = parse({"tarnex", "a.si", "-o", "-e", "5"});
    EXPECT_EQ(s.output, "-e");
    EXPECT_EQ(s.encoding, 5);
}

TEST(ParseOptions, AValueActsInTheFlagPassToo)
{
    const RipSettings s = parse({"tarnex", "a.si", "-o", "--noaudio"});
    EXPECT_EQ(s.output, "--noaudio");
    EXPECT_FALSE(s.audio);
}

TEST(ParseOptions, InputPathIsNeverAnOption)
{
    const RipSettings s = parse({"tarnex", "-o", "x"});
    EXPECT_EQ(s.output, "");
}

TEST(ParseOptions, KeywordValues)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Signedness audSign;
        ByteOrder audEnd;
        int32_t loopStyle;
    };
    const Case cases[] = {
        {"SignedLowerCase", {"-as", "signed"}, Signedness::signedValue, ByteOrder::little, 0},
        {"SignedCapitalisedIgnored", {"-as", "Signed"}, Signedness::unsignedValue, ByteOrder::little, 0},
        {"LongAudSign", {"-audsign", "signed", "-audsign", "unsigned"}, Signedness::unsignedValue, ByteOrder::little, 0},
        {"BigEndian", {"-ae", "big"}, Signedness::unsignedValue, ByteOrder::big, 0},
        {"BigThenLittle", {"-audend", "big", "-ae", "little"}, Signedness::unsignedValue, ByteOrder::little, 0},
        {"TailStyle", {"-ls", "tail"}, Signedness::unsignedValue, ByteOrder::little, 1},
        {"UnknownStyle", {"-loopstyle", "tail", "-ls", "loop"}, Signedness::unsignedValue, ByteOrder::little, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"tarnex", "a.si"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RipSettings s = parse(args);
        EXPECT_EQ(s.audSign, c.audSign);
        EXPECT_EQ(s.audEnd, c.audEnd);
        EXPECT_EQ(s.loopStyle, c.loopStyle);
    }
}

TEST(ParseOptions, NumbersAndReals)
{
    const RipSettings s = parse({"tarnex", "a.si", "-ls", "tail", "-loopfadesil", "2", "-b", "12abc", "-lf", "2.5",
                                 "-st", "-7", "-en", "abc", "-pn", "0x10"});
    EXPECT_EQ(s.loopStyle, 1);
    EXPECT_EQ(s.loopFadeSil, 2.0);
    EXPECT_EQ(s.bufSize, 12);
    EXPECT_EQ(s.loopFadeLen, 2.5);
    EXPECT_EQ(s.start, -7);
    EXPECT_EQ(s.end, -1); // no number: the default stays
    EXPECT_EQ(s.paletteNum, 0);
}

TEST(ParseOptions, EveryFlagAndEveryValueOption)
{
    const RipSettings s = parse({"tarnex", "a.si", "--ripallraw", "--copycommon", "--nographics", "--noanimations",
                                 "--noaudio", "--nostrings", "--ripdata", "--palettesoff", "--normalize",
                                 "--decode_audio", "-output", "o", "-encoding", "1", "-bufsize", "2", "-start", "3",
                                 "-end", "4", "-palettenum", "5", "-backgroundcolor", "0", "-channels", "6",
                                 "-samprate", "7", "-sampwidth", "8", "-ignorebytes", "9", "-ignoreend", "10",
                                 "-numloops", "11", "-ch", "12", "-sr", "13", "-sw", "14", "-ib", "15", "-ie", "16",
                                 "-nl", "17", "-bg", "1", "-e", "18", "end"});
    EXPECT_TRUE(s.ripAllRaw);
    EXPECT_FALSE(s.copyCommon);
    EXPECT_FALSE(s.graphics);
    EXPECT_FALSE(s.animations);
    EXPECT_FALSE(s.audio);
    EXPECT_FALSE(s.strings);
    EXPECT_TRUE(s.ripData);
    EXPECT_FALSE(s.palettes);
    EXPECT_TRUE(s.normalize);
    EXPECT_TRUE(s.decodeAudio);
    EXPECT_EQ(s.output, "o");
    EXPECT_EQ(s.encoding, 18);
    EXPECT_EQ(s.bufSize, 2);
    EXPECT_EQ(s.start, 3);
    EXPECT_EQ(s.end, 4);
    EXPECT_EQ(s.paletteNum, 5);
    EXPECT_EQ(s.backgroundColor, 16711935);
    EXPECT_EQ(s.channels, 12);
    EXPECT_EQ(s.sampRate, 13);
    EXPECT_EQ(s.sampWidth, 14);
    EXPECT_EQ(s.ignoreBytes, 15);
    EXPECT_EQ(s.ignoreEnd, 16);
    EXPECT_EQ(s.numLoops, 17);
}

TEST(TextToInt, ReadsTheLeadingDecimalNumber)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"12abc", 12},      {"  42", 42},          {"\t-5x", -5},         {"+7", 7},
        {"0x10", 0},        {"abc", 99},           {"", 99},              {"-", 99},
        {"+-1", 99},        {"- 1", 99},           {"2147483647", 2147483647},
        {"2147483648", 2147483647},                {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},                {"99999999999999999999999", 2147483647},
        {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToInt(c.text, 99), c.expected);
    }
}

TEST(TextToReal, ReadsTheLeadingDecimalReal)
{
    struct Case {
        const char* text;
        double expected;
    };
    const double largest = std::numeric_limits<double>::max();
    const Case cases[] = {
        {"2.5", 2.5},     {".5", 0.5},        {"5.", 5.0},       {"1e3", 1000.0},    {"1e", 1.0},
        {"1e+", 1.0},     {"1E-2x", 0.01},    {" -0.25", -0.25}, {"0x10", 0.0},      {"inf", -3.0},
        {"nan", -3.0},    {".", -3.0},        {"-.", -3.0},      {"abc", -3.0},      {"1e999", largest},
        {"-1e999", -largest},                 {"12abc", 12.0},   {"+.5e1", 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToReal(c.text, -3.0), c.expected);
    }
}

TEST(OptionHelp, DescriptionsStartAtTheUsageTextsColumn)
{
    struct Case {
        const char* name;
        RipUtil::OptionHelp help;
        std::string lines;
    };
    const Case cases[] = {
        {"ShortOption", {"--raw", {"Keep unknown objects"}}, "\t--raw\t\t\t\tKeep unknown objects\n"},
        {"OptionWithAValue", {"--max-output SIZE", {"Limit"}}, "\t--max-output SIZE\t\tLimit\n"},
        {"OptionReachingTheColumnGetsOneTab",
         {"--an-option-of-thirty-two-bytes!", {"Text"}},
         "\t--an-option-of-thirty-two-bytes!\tText\n"},
        {"SeveralLines", {"--gif", {"One", "Two"}}, "\t--gif\t\t\t\tOne\n\t\t\t\t\tTwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RipUtil::formatOptionHelp(std::span(&c.help, 1)), c.lines);
    }
}
