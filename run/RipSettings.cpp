#include "run/RipSettings.h"

#include "files/Decimal.h"
#include "run/Options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace RipUtil {

namespace {

// The frame's flags: each sets one field of the settings.
void applyFlag(RipSettings& settings, OptionId id)
{
    switch (id) {
    case OptionId::ripAllRaw:
        settings.ripAllRaw = true;
        break;
    case OptionId::copyCommon:
        // Accepted so that it is not mistaken for anything else; it sets nothing.
        break;
    case OptionId::noGraphics:
        settings.graphics = false;
        break;
    case OptionId::noAnimations:
        settings.animations = false;
        break;
    case OptionId::noAudio:
        settings.audio = false;
        break;
    case OptionId::noStrings:
        settings.strings = false;
        break;
    case OptionId::ripData:
        settings.ripData = true;
        break;
    case OptionId::palettesOff:
        settings.palettes = false;
        break;
    case OptionId::normalize:
        settings.normalize = true;
        break;
    case OptionId::decodeAudio:
        settings.decodeAudio = true;
        break;
    default:
        break;
    }
}

// Sets `field` to the value that `value` names among two words, or leaves it.
template <typename Field>
void applyKeyword(Field& field, const std::string& value, const char* first, Field firstValue, const char* second,
                  Field secondValue)
{
    if (value == first) {
        field = firstValue;
    } else if (value == second) {
        field = secondValue;
    }
}

// The frame's options with a value.
void applyValue(RipSettings& settings, OptionId id, const std::string& value)
{
    switch (id) {
    case OptionId::output:
        settings.output = value;
        break;
    case OptionId::encoding:
        settings.encoding = textToInt(value, settings.encoding);
        break;
    case OptionId::bufSize:
        settings.bufSize = textToInt(value, settings.bufSize);
        break;
    case OptionId::start:
        settings.start = textToInt(value, settings.start);
        break;
    case OptionId::end:
        settings.end = textToInt(value, settings.end);
        break;
    case OptionId::paletteNum:
        settings.paletteNum = textToInt(value, settings.paletteNum);
        break;
    case OptionId::backgroundColor:
        // Accepted with its value; the colour notation is not defined, so the
        // default background colour stays.
        break;
    case OptionId::audSign:
        applyKeyword(settings.audSign, value, "signed", Signedness::signedValue, "unsigned", Signedness::unsignedValue);
        break;
    case OptionId::audEnd:
        applyKeyword(settings.audEnd, value, "big", ByteOrder::big, "little", ByteOrder::little);
        break;
    case OptionId::channels:
        settings.channels = textToInt(value, settings.channels);
        break;
    case OptionId::sampRate:
        settings.sampRate = textToInt(value, settings.sampRate);
        break;
    case OptionId::sampWidth:
        settings.sampWidth = textToInt(value, settings.sampWidth);
        break;
    case OptionId::ignoreBytes:
        settings.ignoreBytes = textToInt(value, settings.ignoreBytes);
        break;
    case OptionId::ignoreEnd:
        settings.ignoreEnd = textToInt(value, settings.ignoreEnd);
        break;
    case OptionId::numLoops:
        settings.numLoops = textToInt(value, settings.numLoops);
        break;
    case OptionId::loopStyle:
        applyKeyword(settings.loopStyle, value, "fade", 0, "tail", 1);
        break;
    case OptionId::loopFadeLen:
        settings.loopFadeLen = textToReal(value, settings.loopFadeLen);
        break;
    case OptionId::loopFadeSil:
        settings.loopFadeSil = textToReal(value, settings.loopFadeSil);
        break;
    default:
        break;
    }
}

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
    const std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
    const std::vector<OptionUse> uses = readCommandLine(arguments);
    for (const OptionUse& use : uses) {
        if (use.option->reader == OptionReader::frameFlag) {
            applyFlag(settings, use.option->id);
        }
    }
    for (const OptionUse& use : uses) {
        if (use.option->reader == OptionReader::frameValue) {
            applyValue(settings, use.option->id, std::string(*use.value));
        }
    }
}

void printUsage()
{
    for (const char* line : usageLines) {
        std::cout << line << std::endl;
    }
}

int32_t textToInt(const std::string& text, int32_t fallback)
{
    const std::optional<DecimalNumber> number =
        readDecimal(text, {.leadingBlanks = true, .plusSign = true, .minusSign = true, .wholeText = false});
    if (!number) {
        return fallback;
    }
    // Beyond the 32-bit range the nearest end of it.
    constexpr uint64_t largest = std::numeric_limits<int32_t>::max();
    if (number->negative) {
        return number->magnitude > largest ? std::numeric_limits<int32_t>::min()
                                           : -static_cast<int32_t>(number->magnitude);
    }
    return number->magnitude > largest ? std::numeric_limits<int32_t>::max()
                                       : static_cast<int32_t>(number->magnitude);
}

double textToReal(const std::string& text, double fallback)
{
    const std::optional<DecimalNumber> number = readDecimal(
        text, {.leadingBlanks = true, .plusSign = true, .minusSign = true, .fraction = true, .wholeText = false});
    if (!number) {
        return fallback;
    }
    // The number is now a plain decimal, which strtod reads the same way in
    // the "C" locale that the program never changes.
    const std::string plain(number->text);
    const double value = std::strtod(plain.c_str(), nullptr);
    if (std::isinf(value)) {
        return std::copysign(std::numeric_limits<double>::max(), value);
    }
    return value;
}

bool textEquals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

} // namespace RipUtil
