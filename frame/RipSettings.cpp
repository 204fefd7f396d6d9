#include "frame/RipSettings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace RipUtil {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Position after leading white space and an optional sign.
size_t skipBlanksAndSign(const std::string& text, size_t& signAt)
{
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    signAt = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    return at;
}

size_t skipDigits(const std::string& text, size_t at)
{
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at;
}

struct FlagOption {
    const char* name;
    void (*apply)(RipSettings&);
};

struct ValueOption {
    const char* longName;
    const char* shortName; // nullptr when there is none
    void (*apply)(RipSettings&, const std::string& value);
};

const FlagOption flagOptions[] = {
    {"--ripallraw", [](RipSettings& s) { s.ripAllRaw = true; }},
    // Accepted so that it is not mistaken for anything else; it sets nothing.
    {"--copycommon", [](RipSettings&) {}},
    {"--nographics", [](RipSettings& s) { s.graphics = false; }},
    {"--noanimations", [](RipSettings& s) { s.animations = false; }},
    {"--noaudio", [](RipSettings& s) { s.audio = false; }},
    {"--nostrings", [](RipSettings& s) { s.strings = false; }},
    {"--ripdata", [](RipSettings& s) { s.ripData = true; }},
    {"--palettesoff", [](RipSettings& s) { s.palettes = false; }},
    {"--normalize", [](RipSettings& s) { s.normalize = true; }},
    {"--decode_audio", [](RipSettings& s) { s.decodeAudio = true; }},
};

const ValueOption valueOptions[] = {
    {"-output", "-o", [](RipSettings& s, const std::string& v) { s.output = v; }},
    {"-encoding", "-e", [](RipSettings& s, const std::string& v) { s.encoding = textToInt(v, s.encoding); }},
    {"-bufsize", "-b", [](RipSettings& s, const std::string& v) { s.bufSize = textToInt(v, s.bufSize); }},
    {"-start", "-st", [](RipSettings& s, const std::string& v) { s.start = textToInt(v, s.start); }},
    {"-end", "-en", [](RipSettings& s, const std::string& v) { s.end = textToInt(v, s.end); }},
    {"-palettenum", "-pn", [](RipSettings& s, const std::string& v) { s.paletteNum = textToInt(v, s.paletteNum); }},
    // Accepted with its value; the colour notation is not defined, so the
    // default background colour stays.
    {"-backgroundcolor", "-bg", [](RipSettings&, const std::string&) {}},
    {"-audsign", "-as",
     [](RipSettings& s, const std::string& v) {
         if (v == "signed") {
             s.audSign = Signedness::signedValue;
         } else if (v == "unsigned") {
             s.audSign = Signedness::unsignedValue;
         }
     }},
    {"-audend", "-ae",
     [](RipSettings& s, const std::string& v) {
         if (v == "big") {
             s.audEnd = ByteOrder::big;
         } else if (v == "little") {
             s.audEnd = ByteOrder::little;
         }
     }},
    {"-channels", "-ch", [](RipSettings& s, const std::string& v) { s.channels = textToInt(v, s.channels); }},
    {"-samprate", "-sr", [](RipSettings& s, const std::string& v) { s.sampRate = textToInt(v, s.sampRate); }},
    {"-sampwidth", "-sw", [](RipSettings& s, const std::string& v) { s.sampWidth = textToInt(v, s.sampWidth); }},
    {"-ignorebytes", "-ib", [](RipSettings& s, const std::string& v) { s.ignoreBytes = textToInt(v, s.ignoreBytes); }},
    {"-ignoreend", "-ie", [](RipSettings& s, const std::string& v) { s.ignoreEnd = textToInt(v, s.ignoreEnd); }},
    {"-numloops", "-nl", [](RipSettings& s, const std::string& v) { s.numLoops = textToInt(v, s.numLoops); }},
    {"-loopstyle", "-ls",
     [](RipSettings& s, const std::string& v) {
         if (v == "fade") {
             s.loopStyle = 0;
         } else if (v == "tail") {
             s.loopStyle = 1;
         }
     }},
    {"-loopfadelen", "-lf", [](RipSettings& s, const std::string& v) { s.loopFadeLen = textToReal(v, s.loopFadeLen); }},
    {"-loopfadesil", nullptr, [](RipSettings& s, const std::string& v) { s.loopFadeSil = textToReal(v, s.loopFadeSil); }},
};

// The tabs count on stops eight columns apart, which start each description at column 40: "-o
// <outfile>" ends at column 20, and its three tabs lead to 24, 32 and 40. A new entry needs its
// tabs counted the same way.
const char* const usageLines[] = {
    "Extremely primitive Lego Island resource extractor",
    "Only supports sounds, videos, and certain 2D graphics. FLC and phoneme ripping",
    "is unfinished and should be left disabled due to freezing/crashing issues",
    "",
    "Usage: tarnex <infile> [parameters]",
    "infile is a Lego Island script (.si) file",
    "Parameters: ",
    "\t-o <outfile>\t\t\tSet output base directory/filename",
    "",
    "\t--nolog\t\t\t\tDisable logging",
    "\t--enable_report\t\t\tEnable chunk info logging",
    "",
    "\t--nosmacker\t\t\tDisable Smacker video ripping",
    "\t--nobmap\t\t\tDisable BMP ripping",
    "\t--nowave\t\t\tDisable RIFF WAVE ripping",
    "",
    "\t--smackeronly",
    "\t--bmaponly",
    "\t--waveonly\t\t\tEnable only one kind of ripping",
    "",
    "\t--enable_partial_flc\t\tEnable unfinished and broken FLC",
    "\t\t\t\t\tgraphic ripping",
    "\t--enable_partial_phoneme\tEnable unfinished and broken phoneme",
    "\t\t\t\t\t(face texture) ripping",
    "",
    "\t--force_wave_loop\t\tLoop all WAVEs beginning to end (only",
    "\t\t\t\t\tuseful for certain music tracks",
    "\t\t\t\t\tdesigned to loop this way)",
    "\t-loopfadelen <len>\t\tSet loop fade time (secs)",
    "\t-loopfadesil <len>\t\tSet post-fade silence (secs)",
};

} // namespace

void parseOptions(int argc, const char* const argv[], RipSettings& settings)
{
    for (int i = 2; i < argc; ++i) {
        for (const FlagOption& flag : flagOptions) {
            if (textEquals(argv[i], flag.name)) {
                flag.apply(settings);
                break;
            }
        }
    }
    if (argc <= 3) {
        return;
    }
    // The last argument can only ever be a value, never an option name.
    for (int i = 2; i < argc - 1; ++i) {
        for (const ValueOption& option : valueOptions) {
            if (textEquals(argv[i], option.longName) ||
                (option.shortName != nullptr && textEquals(argv[i], option.shortName))) {
                option.apply(settings, argv[i + 1]);
                break;
            }
        }
    }
}

void printUsage()
{
    for (const char* line : usageLines) {
        std::cout << line << std::endl;
    }
}

std::string formatOptionHelp(std::span<const OptionHelp> options)
{
    // The usage text puts descriptions at the fifth tab stop of 8 columns.
    constexpr size_t tabWidth = 8;
    constexpr size_t descriptionColumn = 5 * tabWidth;
    std::string text;
    for (const OptionHelp& help : options) {
        text += '\t';
        text += help.option;
        size_t column = tabWidth + help.option.size();
        for (size_t line = 0; line < help.description.size(); ++line) {
            if (line > 0) {
                text += '\n';
                column = 0;
            }
            // At least one tab, so a long option still stands apart.
            do {
                text += '\t';
                column = (column / tabWidth + 1) * tabWidth;
            } while (column < descriptionColumn);
            text += help.description[line];
        }
        text += '\n';
    }
    return text;
}

std::string frameOptionHelp()
{
    static const OptionHelp options[] = {
        {"--help, -h", {"Show this text (as the only argument)"}},
        {"--version", {"Show the version (as the only argument)"}},
        {"--max-output SIZE", {"Stop before the files written pass SIZE", "bytes in all (K, M, G: 2^10, 2^20, 2^30;", "default 16G)"}},
        {"--max-messages N", {"Show and log at most N ERROR and WARNING", "lines, then count the rest (default 10000)"}},
    };
    return formatOptionHelp(options);
}

int32_t textToInt(const std::string& text, int32_t fallback)
{
    size_t signAt = 0;
    const size_t digitsAt = skipBlanksAndSign(text, signAt);
    const size_t digitsEnd = skipDigits(text, digitsAt);
    if (digitsEnd == digitsAt) {
        return fallback;
    }
    const bool negative = digitsAt > signAt && text[signAt] == '-';
    // Accumulate the magnitude until it passes the 32-bit range; more digits
    // cannot bring it back.
    constexpr int64_t limit = int64_t{1} << 32;
    int64_t magnitude = 0;
    for (size_t at = digitsAt; at < digitsEnd && magnitude <= limit; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

double textToReal(const std::string& text, double fallback)
{
    size_t signAt = 0;
    const size_t mantissaAt = skipBlanksAndSign(text, signAt);
    size_t at = skipDigits(text, mantissaAt);
    size_t digitCount = at - mantissaAt;
    if (at < text.size() && text[at] == '.') {
        const size_t fractionEnd = skipDigits(text, at + 1);
        digitCount += fractionEnd - (at + 1);
        at = fractionEnd;
    }
    if (digitCount == 0) {
        return fallback;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exponentAt = at + 1;
        if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) {
            ++exponentAt;
        }
        const size_t exponentEnd = skipDigits(text, exponentAt);
        if (exponentEnd > exponentAt) {
            at = exponentEnd;
        }
    }
    // The prefix is now a plain decimal number, which strtod reads the same way
    // in the "C" locale that the program never changes.
    const std::string number = text.substr(signAt, at - signAt);
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value)) {
        return std::copysign(std::numeric_limits<double>::max(), value);
    }
    return value;
}

// Compares the characters, not the pointers, and minds case; neither argument may be null, since
// strcmp reads both.
bool textEquals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

} // namespace RipUtil
