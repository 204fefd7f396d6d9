#pragma once

#include "files/Bytes.h"
#include "run/Options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RipUtil {

// Run-wide settings: defaults, then the command line, then the raw command line
// for modules that read flags of their own. Only `output`, `loopFadeLen` and
// `loopFadeSil` change what this program does; the rest is parsed and kept.
struct RipSettings {
    int32_t argCount = 0;
    std::vector<std::string> args; // program name, input path, parameters
    // The options of a run of the command words, read by their rules; when
    // present, modules take their options from here rather than from `args`.
    std::optional<std::vector<OptionUse>> commandOptions;
    std::string output;
    bool ripAllRaw = false;
    bool copyCommon = false;
    int32_t encoding = 0;
    bool graphics = true;
    bool animations = true;
    bool audio = true;
    bool strings = true;
    bool ripData = false;
    int32_t bufSize = 64000000;
    int32_t start = -1;
    int32_t end = -1;
    bool palettes = true;
    int32_t paletteNum = -1;
    int32_t backgroundColor = 0xFF00FF;
    Signedness audSign = Signedness::unsignedValue;
    ByteOrder audEnd = ByteOrder::little;
    int32_t channels = -1;
    int32_t sampRate = -1;
    int32_t sampWidth = -1;
    int32_t ignoreBytes = 0;
    int32_t ignoreEnd = 0;
    bool normalize = false;
    int32_t numLoops = 0;
    int32_t loopStyle = 0; // 0 fade, 1 tail
    double loopFadeLen = 5.0;
    double loopFadeSil = 1.0;
    bool decodeAudio = false;
};

// Changes `settings` from the command line in two passes: flags first, then
// options with values, as the option table's frame readers find them.
// Arguments 0 (program) and 1 (input path) are never looked at; an option's
// value is not consumed and is itself looked at again. Nothing is reported
// and nothing fails.
void parseOptions(int argc, const char* const argv[], RipSettings& settings);

// Writes the usage text to standard output.
void printUsage();

// The decimal integer at the start of `text` (after white space, with an
// optional sign), clamped to the signed 32-bit range; `fallback` when the text
// does not start with a number. Text after the number is ignored.
int32_t textToInt(const std::string& text, int32_t fallback);
// The decimal real at the start of `text` (digits with an optional fraction and
// exponent); beyond the double range, the largest finite double of that sign;
// `fallback` when the text does not start with a number.
double textToReal(const std::string& text, double fallback);

// Byte-for-byte equality of two zero-terminated texts.
bool textEquals(const char* a, const char* b);

} // namespace RipUtil
