#include "run/Options.h"

#include "files/PictureMemory.h"
#include "files/Decimal.h"
#include "files/PrintableText.h"
#include "run/RipSettings.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace RipUtil {

namespace {

using Id = OptionId;
using Reader = OptionReader;
using Value = OptionValue;
using Place = OptionHelpPlace;

constexpr uint8_t bit(Command command)
{
    return static_cast<uint8_t>(command);
}

// clang-format off
constexpr OptionSpec options[] = {
    // id                  name                        short   reader              value           word       help place
    // Described by the usage text.
    {Id::output,          "-output",                  "-o",   Reader::frameValue, Value::text,    "base",    Place::usageText, {}, {}},
    {Id::noLog,           "--nolog",                  {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--nolog", 0, bit(Command::extract),
     "Write no log file"},
    {Id::enableReport,    "--enable_report",          {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--report", 0, bit(Command::extract),
     "Also write <stem>-report.txt, every\nchunk parsed"},
    {Id::noSmacker,       "--nosmacker",              {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--nosmacker", 0, bit(Command::extract) | bit(Command::list),
     "Leave out Smacker videos"},
    {Id::noBmap,          "--nobmap",                 {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--nobmap", 0, bit(Command::extract) | bit(Command::list),
     "Leave out still images"},
    {Id::noWave,          "--nowave",                 {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--nowave", 0, bit(Command::extract) | bit(Command::list),
     "Leave out sounds"},
    {Id::smackerOnly,     "--smackeronly",            {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--smackeronly", 0, bit(Command::extract) | bit(Command::list),
     "Only Smacker videos"},
    {Id::bmapOnly,        "--bmaponly",               {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--bmaponly", 0, bit(Command::extract) | bit(Command::list),
     "Only still images"},
    {Id::waveOnly,        "--waveonly",               {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--waveonly", 0, bit(Command::extract) | bit(Command::list),
     "Only sounds"},
    {Id::partialFlc,      "--enable_partial_flc",     {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--flc", 0, bit(Command::extract) | bit(Command::list),
     "Also write FLC animation frames as BMP"},
    {Id::partialPhoneme,  "--enable_partial_phoneme", {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--phoneme", 0, bit(Command::extract) | bit(Command::list),
     "Also write phoneme (face texture)\nframes as BMP"},
    {Id::forceWaveLoop,   "--force_wave_loop",        {},     Reader::moduleFlag, Value::none,    {},        Place::usageText, {}, {},
     "--force-loop", 0, bit(Command::extract),
     "Give every sound a looped tail that\nfades out"},
    {Id::loopFadeLen,     "-loopfadelen",             "-lf",  Reader::frameValue, Value::real,    "secs",    Place::usageText, {}, "5",
     "--loop-fade", 0, bit(Command::extract),
     "Fade the looped tail over SECS seconds\n(default {default})"},
    {Id::loopFadeSil,     "-loopfadesil",             {},     Reader::frameValue, Value::real,    "secs",    Place::usageText, {}, "1",
     "--loop-silence", 0, bit(Command::extract),
     "Add SECS seconds of silence after the\nfade (default {default})"},

    // Described by the block after the usage text.
    {Id::help,            "--help",                   "-h",   Reader::alone,      Value::none,    {},        Place::furtherParameters,
     "Show this text (as the only argument)", {},
     "--help", 'h', bit(Command::extract) | bit(Command::list) | bit(Command::check) | bit(Command::replace) |
                    bit(Command::pack) | bit(Command::diff),
     "Show this text"},
    {Id::version,         "--version",                {},     Reader::alone,      Value::none,    {},        Place::furtherParameters,
     "Show the version (as the only argument)", {}},
    {Id::maxOutput,       "--max-output",             {},     Reader::runLimit,   Value::size,    "SIZE",    Place::furtherParameters,
     "Stop before the files written pass SIZE\n"
     "bytes in all (K, M, G: 2^10, 2^20, 2^30;\n"
     "default {default})", Outputs::defaultLimitText,
     "--max-output", 0, bit(Command::extract),
     "Stop before the files written pass SIZE\nbytes in all (K, M, G: 2^10, 2^20, 2^30;\ndefault {default})"},
    {Id::maxMessages,     "--max-messages",           {},     Reader::runLimit,   Value::count,   "N",       Place::furtherParameters,
     "Show and log at most N ERROR and WARNING\n"
     "lines, then count the rest (default {default})", "10000",
     "--max-messages", 0, bit(Command::extract) | bit(Command::list) | bit(Command::check),
     "Show and log at most N ERROR and WARNING\nlines, then count the rest (default {default})"},
    {Id::flcOnly,         "--flconly",                {},     Reader::moduleFlag, Value::none,    {},        Place::furtherParameters,
     "Enable only FLC graphic ripping", {},
     "--flconly", 0, bit(Command::extract) | bit(Command::list),
     "Only FLC animations, as BMP frames"},
    {Id::list,            "--list",                   {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "List the objects instead of ripping", {}},
    {Id::manifest,        "--manifest",               {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "Also write <out>-objects.json, every\n"
     "object and the files written for it", {},
     "--manifest", 0, bit(Command::extract),
     "Also write <stem>-objects.json, every\nobject and the files written for it"},
    {Id::html,            "--html",                   {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "Also write <out>-index.html, a page that\n"
     "shows every object and plays its files", {},
     "--html", 0, bit(Command::extract),
     "Also write index.html in each input's\nfolder, a page that shows every object\nand plays its files; with several\ninputs, DIR/index.html links them"},
    {Id::ids,             "--id",                     {},     Reader::moduleOption, Value::idList, "LIST",   Place::furtherParameters,
     "Rip only these object ids: ids and\n"
     "ranges a..b, separated by commas", {},
     "--id", 0, bit(Command::extract) | bit(Command::list),
     "Only these object ids: ids and ranges\na..b, separated by commas"},
    {Id::namePattern,     "--name",                   {},     Reader::moduleOption, Value::pattern, "PATTERN", Place::furtherParameters,
     "Rip only objects whose name matches\n"
     "(* ? [...], letters in any case)", {},
     "--name", 0, bit(Command::extract) | bit(Command::list),
     "Only objects whose name matches\n(* ? [...], letters in any case)"},
    {Id::names,           "--names",                  {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "Put object names in output names", {},
     "--names", 0, bit(Command::extract) | bit(Command::list),
     "Put object names in output names"},
    {Id::raw,             "--raw",                    {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "Keep objects of unknown types and\n"
     "chunks without an object as .bin", {},
     "--raw", 0, bit(Command::extract) | bit(Command::list),
     "Keep objects of unknown types and\nchunks without an object as .bin"},
    {Id::gif,             "--gif",                    {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "Write every FLC and phoneme animation\n"
     "as one looping animated GIF", {},
     "--gif", 0, bit(Command::extract),
     "Write every FLC and phoneme animation\nas one looping animated GIF"},
    {Id::salvage,         "--salvage",                {},     Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
     "Extract what a file cut short or with\n"
     "bytes appended holds", {},
     "--salvage", 0, bit(Command::extract) | bit(Command::list) | bit(Command::check),
     "Read a file cut short or with bytes\nappended as far as it goes",
     // The commands read every such file as far as it goes.
     bit(Command::extract) | bit(Command::list) | bit(Command::check)},

    // Read by the command words alone.
    {Id::directory,       {},                         {},     Reader::alone,      Value::text,    "DIR",     Place::commandsOnly, {}, {},
     "--directory", 'C', bit(Command::extract), "Write each input's folder under DIR\n(default the current folder)"},
    {Id::keepExisting,    {},                         {},     Reader::alone,      Value::none,    {},        Place::commandsOnly, {}, {},
     "--keep-existing", 'k', bit(Command::extract), "Keep files that exist; report each"},
    {Id::quiet,           {},                         {},     Reader::alone,      Value::none,    {},        Place::commandsOnly, {}, {},
     "--quiet", 'q', bit(Command::extract) | bit(Command::list) | bit(Command::check) | bit(Command::replace) |
                     bit(Command::pack) | bit(Command::diff), "No summary line",
     // Only extract prints a summary line.
     bit(Command::list) | bit(Command::check)},
    {Id::verbose,         {},                         {},     Reader::alone,      Value::none,    {},        Place::commandsOnly, {}, {},
     "--verbose", 'v', bit(Command::extract), "Print each file's path as it is written"},
    {Id::jobs,            {},                         {},     Reader::alone,      Value::count,   "N",       Place::commandsOnly, {}, {},
     "--jobs", 'j', bit(Command::extract), "Extract N inputs at a time (default the\nnumber of processors)"},
    {Id::json,            {},                         {},     Reader::alone,      Value::none,    {},        Place::commandsOnly, {}, {},
     "--json", 0, bit(Command::list) | bit(Command::check) | bit(Command::diff), "Print JSON instead of lines"},
    {Id::outFile,         {},                         {},     Reader::alone,      Value::text,    "OUT",     Place::commandsOnly, {}, {},
     "--output", 'o', bit(Command::replace) | bit(Command::pack), "Write the rebuilt file as OUT (never\nFILE itself)"},
    {Id::dryRun,          {},                         {},     Reader::alone,      Value::none,    {},        Place::commandsOnly, {}, {},
     "--dry-run", 'n', bit(Command::pack), "Print what would be put back, write\nnothing"},
    {Id::maxMemory,       {},                         {},     Reader::alone,      Value::size,    "SIZE",    Place::commandsOnly, {},
     PictureMemory::defaultLimitText,
     "--max-memory", 0, bit(Command::extract),
     "Let the pictures of the inputs take at\nmost SIZE bytes of memory together (K,\nM, G; default {default})"},

    // Accepted and ignored.
    {Id::ripAllRaw,       "--ripallraw",              {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::copyCommon,      "--copycommon",             {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::noGraphics,      "--nographics",             {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::noAnimations,    "--noanimations",           {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::noAudio,         "--noaudio",                {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::noStrings,       "--nostrings",              {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::ripData,         "--ripdata",                {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::palettesOff,     "--palettesoff",            {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::normalize,       "--normalize",              {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::decodeAudio,     "--decode_audio",           {},     Reader::frameFlag,  Value::none,    {},        Place::generalOptions, {}, {}},
    {Id::encoding,        "-encoding",                "-e",   Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::bufSize,         "-bufsize",                 "-b",   Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::start,           "-start",                   "-st",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::end,             "-end",                     "-en",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::paletteNum,      "-palettenum",              "-pn",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::backgroundColor, "-backgroundcolor",         "-bg",  Reader::frameValue, Value::unread,  {},        Place::generalOptions, {}, {}},
    {Id::audSign,         "-audsign",                 "-as",  Reader::frameValue, Value::keyword, {},        Place::generalOptions, {}, {}},
    {Id::audEnd,          "-audend",                  "-ae",  Reader::frameValue, Value::keyword, {},        Place::generalOptions, {}, {}},
    {Id::channels,        "-channels",                "-ch",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::sampRate,        "-samprate",                "-sr",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::sampWidth,       "-sampwidth",               "-sw",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::ignoreBytes,     "-ignorebytes",             "-ib",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::ignoreEnd,       "-ignoreend",               "-ie",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::numLoops,        "-numloops",                "-nl",  Reader::frameValue, Value::integer, {},        Place::generalOptions, {}, {}},
    {Id::loopStyle,       "-loopstyle",               "-ls",  Reader::frameValue, Value::keyword, {},        Place::generalOptions, {}, {}},
};
// clang-format on

// The lines of an option's help text, with its default in place of "{default}".
std::vector<std::string> helpLines(const OptionSpec& option, std::string_view text)
{
    constexpr std::string_view marker = "{default}";
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line(text.substr(start, end - start));
        if (const size_t at = line.find(marker); at != std::string::npos) {
            line.replace(at, marker.size(), option.defaultText);
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Edits (insertions, deletions, substitutions) that turn `a` into `b`.
// Insertions, deletions, substitutions and swaps of two neighbours, one
// edit each: "lsit" is one edit from "list".
size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<size_t> beforeLast(b.size() + 1);
    std::vector<size_t> last(b.size() + 1);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        last[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], beforeLast[j - 2] + 1);
            }
        }
        std::swap(beforeLast, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

// Of `names`, the first nearest to `argument` within a small edit distance:
// at most two edits, and fewer than half the letters of the name, so that a
// short option never stands for another; empty when none is that close.
template <typename Names>
std::string_view nearestName(std::string_view argument, Names names)
{
    std::string_view nearest;
    size_t best = 3;
    names([&](std::string_view name) {
        if (name.empty() || name == argument) {
            return;
        }
        const size_t letters = name.size() - std::min(name.find_first_not_of('-'), name.size());
        const size_t distance = editDistance(argument, name);
        if (distance < best && 2 * distance < letters) {
            best = distance;
            nearest = name;
        }
    });
    return nearest;
}

} // namespace

bool oneEditApart(std::string_view a, std::string_view b)
{
    return editDistance(a, b) == 1;
}

std::string_view nearestOf(std::string_view argument, std::span<const std::string_view> names)
{
    return nearestName(argument, [&](auto visit) {
        for (const std::string_view name : names) {
            visit(name);
        }
    });
}

std::string_view commandWord(Command command)
{
    switch (command) {
    case Command::extract:
        return "extract";
    case Command::list:
        return "list";
    case Command::check:
        return "check";
    case Command::replace:
        return "replace";
    case Command::pack:
        return "pack";
    case Command::diff:
        return "diff";
    }
    return {};
}

const OptionSpec* findCommandOption(std::string_view name)
{
    const auto found = std::find_if(std::begin(options), std::end(options), [&](const OptionSpec& option) {
        return !option.commandName.empty() && option.commandName == name;
    });
    return found != std::end(options) ? found : nullptr;
}

const OptionSpec* findCommandLetter(char letter)
{
    const auto found = std::find_if(std::begin(options), std::end(options), [&](const OptionSpec& option) {
        return letter != 0 && option.commandLetter == letter;
    });
    return found != std::end(options) ? found : nullptr;
}

std::string_view nearestCommandOption(std::string_view argument)
{
    // Habits of the old form are answered with the name they have here.
    if (const OptionSpec* old = findOption(argument); old != nullptr && old->commandName != argument) {
        return old->commandName;
    }
    return nearestName(argument, [](auto visit) {
        for (const OptionSpec& option : options) {
            visit(option.commandName);
        }
    });
}

std::string_view nearestOldOption(std::string_view argument)
{
    return nearestName(argument, [](auto visit) {
        for (const OptionSpec& option : options) {
            if (option.helpPlace != OptionHelpPlace::commandsOnly) {
                visit(option.name);
                visit(option.shortName);
            }
        }
    });
}

std::string commandOptionsHelp(Command command)
{
    std::vector<OptionHelp> helps;
    // The options of the command words alone come first: they are the ones
    // a user of archive tools looks for.
    std::vector<const OptionSpec*> shown;
    for (const bool commandsOnly : {true, false}) {
        for (const OptionSpec& option : options) {
            if (option.actsFor(command) && (option.helpPlace == OptionHelpPlace::commandsOnly) == commandsOnly) {
                shown.push_back(&option);
            }
        }
    }
    for (const OptionSpec* entry : shown) {
        const OptionSpec& option = *entry;
        std::string label;
        if (option.commandLetter != 0) {
            label += '-';
            label += option.commandLetter;
            label += ", ";
        }
        label += option.commandName;
        if (option.value != OptionValue::none) {
            label += ' ';
            for (const char letter : option.valueWord.empty() ? std::string_view("VALUE") : option.valueWord) {
                label += static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
            }
        }
        helps.push_back({std::move(label), helpLines(option, option.commandHelp)});
    }
    return formatOptionHelp(helps);
}

std::span<const OptionSpec> optionTable()
{
    return options;
}

const OptionSpec* findOption(std::string_view argument)
{
    if (argument.empty()) {
        return nullptr;
    }
    const auto found = std::find_if(std::begin(options), std::end(options), [&](const OptionSpec& option) {
        return option.name == argument || option.shortName == argument;
    });
    return found != std::end(options) ? found : nullptr;
}

const OptionSpec& optionOf(OptionId id)
{
    const auto found =
        std::find_if(std::begin(options), std::end(options), [&](const OptionSpec& option) { return option.id == id; });
    assert(found != std::end(options));
    return *found;
}

std::vector<OptionUse> readCommandLine(std::span<const std::string_view> arguments)
{
    const auto count = static_cast<int32_t>(std::min<size_t>(arguments.size(), std::numeric_limits<int32_t>::max()));
    // Index 0 is the program, 1 the input path.
    constexpr int32_t firstParameter = 2;
    std::vector<OptionUse> uses;
    for (int32_t at = 1; at < count; ++at) {
        const OptionSpec* option = findOption(arguments[static_cast<size_t>(at)]);
        if (option == nullptr) {
            continue;
        }
        const bool hasNext = at + 1 < count;
        switch (option->reader) {
        case OptionReader::frameFlag:
            if (at >= firstParameter) {
                uses.push_back({option, at, std::nullopt});
            }
            break;
        case OptionReader::frameValue:
            if (at >= firstParameter && hasNext) {
                uses.push_back({option, at, arguments[static_cast<size_t>(at) + 1]});
            }
            break;
        case OptionReader::moduleFlag:
            uses.push_back({option, at, std::nullopt});
            break;
        case OptionReader::moduleOption:
        case OptionReader::runLimit:
            if (option->reader == OptionReader::runLimit && at < firstParameter) {
                break;
            }
            if (option->value == OptionValue::none) {
                uses.push_back({option, at, std::nullopt});
            } else if (hasNext && findOption(arguments[static_cast<size_t>(at) + 1]) == nullptr) {
                // The value is this option's alone: no other reader looks at it.
                uses.push_back({option, at, arguments[static_cast<size_t>(at) + 1]});
                ++at;
            } else {
                // An option's name after it is taken for a forgotten value,
                // not for a value that happens to look like an option.
                uses.push_back({option, at, std::nullopt});
            }
            break;
        case OptionReader::alone:
            break;
        }
    }
    return uses;
}

std::vector<OptionUse> readCommandLine(const RipSettings& settings)
{
    if (settings.commandOptions) {
        return *settings.commandOptions;
    }
    const size_t count = std::min(static_cast<size_t>(std::max(settings.argCount, 0)), settings.args.size());
    const std::vector<std::string_view> arguments(settings.args.begin(), settings.args.begin() + static_cast<ptrdiff_t>(count));
    return readCommandLine(arguments);
}

OptionRefusal firstRefusal(OptionRefusal a, OptionRefusal b)
{
    if (!a.refuses()) {
        return b;
    }
    return b.refuses() && b.at < a.at ? b : a;
}

std::optional<uint64_t> countValue(std::string_view text)
{
    const std::optional<DecimalNumber> number = readDecimal(text, {});
    if (!number || number->tooLarge) {
        return std::nullopt;
    }
    return number->magnitude;
}

std::optional<uint64_t> sizeValue(std::string_view text)
{
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
            shift = 10;
            break;
        case 'M':
            shift = 20;
            break;
        case 'G':
            shift = 30;
            break;
        default:
            break;
        }
    }
    const std::optional<uint64_t> count = countValue(shift == 0 ? text : text.substr(0, text.size() - 1));
    if (!count || *count > std::numeric_limits<uint64_t>::max() >> shift) {
        return std::nullopt;
    }
    return *count << shift;
}

OptionRefusal readRunLimits(std::span<const OptionUse> uses, RunLimits& limits)
{
    for (const OptionUse& use : uses) {
        if (use.option->reader != OptionReader::runLimit) {
            continue;
        }
        const std::string name(use.option->name);
        if (!use.value) {
            return {use.at, "Missing value for " + name};
        }
        const bool size = use.option->value == OptionValue::size;
        const std::optional<uint64_t> value = size ? sizeValue(*use.value) : countValue(*use.value);
        if (!value) {
            return {use.at, "Bad value for " + name + ": " + printableText(*use.value)};
        }
        if (size) {
            limits.outputBytes = *value;
            limits.outputText = *use.value;
        } else {
            limits.messages = *value;
        }
    }
    return {};
}

std::string formatOptionHelp(std::span<const OptionHelp> helps)
{
    // The usage text puts descriptions at the fifth tab stop of 8 columns.
    constexpr size_t tabWidth = 8;
    constexpr size_t descriptionColumn = 5 * tabWidth;
    std::string text;
    for (const OptionHelp& help : helps) {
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

std::string furtherParametersHelp()
{
    std::vector<OptionHelp> helps;
    for (const OptionSpec& option : options) {
        if (option.helpPlace != OptionHelpPlace::furtherParameters) {
            continue;
        }
        std::string label(option.name);
        if (!option.shortName.empty()) {
            label += ", ";
            label += option.shortName;
        }
        if (!option.valueWord.empty()) {
            label += ' ';
            label += option.valueWord;
        }
        helps.push_back({std::move(label), helpLines(option, option.helpText)});
    }
    return formatOptionHelp(helps);
}

} // namespace RipUtil
