#include "cli/OptionTable.h"

#include "files/Decimal.h"
#include "files/PictureMemory.h"
#include "files/PrintableText.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace RipUtil {

namespace {

using Id = OptionId;
using Reader = OptionReader;
using Value = OptionValue;
using Place = OptionHelpPlace;
using Refusal = std::optional<std::string>;

constexpr uint8_t bit(Command command)
{
    return static_cast<uint8_t>(command);
}

constexpr uint8_t extract = bit(Command::extract);
constexpr uint8_t extractList = bit(Command::extract) | bit(Command::list);
// The commands that read inputs object by object, those that rebuild a file, and all.
constexpr uint8_t reading = bit(Command::extract) | bit(Command::list) | bit(Command::check);
constexpr uint8_t rebuilding = bit(Command::replace) | bit(Command::pack);
constexpr uint8_t everyCommand = reading | rebuilding | bit(Command::diff);

// What the options do, each into its field of the configuration.

template <auto field, bool to = true>
Refusal set(RunConfig& config, const GivenOption&)
{
    config.*field = to;
    return std::nullopt;
}

// Each only-option writes the same four switches; the phoneme switch stays.
template <auto kind>
Refusal only(RunConfig& config, const GivenOption&)
{
    config.smacker = config.flcFrames = config.stillImages = config.sounds = false;
    config.*kind = true;
    return std::nullopt;
}

template <std::string RunConfig::*field>
Refusal text(RunConfig& config, const GivenOption& given)
{
    config.*field = std::string(*given.value);
    return std::nullopt;
}

std::string badValue(const GivenOption& given)
{
    return "bad value for " + std::string(given.option.commandName) + ": " + std::string(*given.value);
}

// The loop's seconds: the compatible form reads the leading real as a
// formatted stream would (-1 standing for "not given", see applyOptions),
// the commands a real written whole.
template <auto field>
Refusal seconds(RunConfig& config, const GivenOption& given)
{
    if (given.form == Form::compatible) {
        config.*field = textToReal(*given.value, config.*field);
        return std::nullopt;
    }
    const std::optional<double> value = secondsValue(*given.value);
    if (!value) {
        return badValue(given);
    }
    config.*field = *value;
    return std::nullopt;
}

Refusal jobs(RunConfig& config, const GivenOption& given)
{
    const std::optional<uint64_t> count = countValue(*given.value);
    if (!count || *count == 0) {
        return badValue(given);
    }
    config.jobs = *count;
    return std::nullopt;
}

Refusal maxMemory(RunConfig& config, const GivenOption& given)
{
    const std::optional<uint64_t> bytes = sizeValue(*given.value);
    if (!bytes) {
        return badValue(given);
    }
    config.memoryBytes = *bytes;
    config.memoryText = std::string(*given.value);
    return std::nullopt;
}

// The run's limits, told in the compatible form's words in both forms.
template <bool size>
Refusal limit(RunConfig& config, const GivenOption& given)
{
    const std::string name(given.option.name);
    if (!given.value) {
        return "Missing value for " + name;
    }
    const std::optional<uint64_t> value = size ? sizeValue(*given.value) : countValue(*given.value);
    if (!value) {
        return "Bad value for " + name + ": " + printableText(*given.value);
    }
    if (size) {
        config.limits.outputBytes = *value;
        config.limits.outputText = std::string(*given.value);
    } else {
        config.limits.messages = *value;
    }
    return std::nullopt;
}

Refusal manifest(RunConfig& config, const GivenOption&)
{
#if !TARNEX_MANIFEST
    (void)config;
    return "This build of tarnex has no manifest support (it was built without nlohmann/json)";
#else
    config.manifest = true;
    return std::nullopt;
#endif
}

Refusal idList(RunConfig& config, const GivenOption& given)
{
    if (!given.value) {
        return "Missing object id list after " + std::string(given.option.name);
    }
    if (!config.selection.addIdList(*given.value)) {
        return "Bad object id list: " + printableText(*given.value);
    }
    config.asked.push_back({true, std::string(*given.value), std::string(given.option.commandName) + " " + std::string(*given.value)});
    return std::nullopt;
}

Refusal namePattern(RunConfig& config, const GivenOption& given)
{
    if (!given.value) {
        return "Missing name pattern after " + std::string(given.option.name);
    }
    config.selection.addNamePattern(*given.value);
    config.asked.push_back(
        {false, std::string(*given.value), std::string(given.option.commandName) + " '" + std::string(*given.value) + "'"});
    return std::nullopt;
}

using C = RunConfig;

// clang-format off
constexpr OptionSpec options[] = {
    // id                 name                        short  reader              value           word       help place
    //                    command name                letter commands     idle for
    //                    help; the compatible form's help where it differs; default; what it does; refused late
    // Described by the usage text.
    {Id::output,          "-output",                  "-o",  Reader::frameValue, Value::text,    "base",    Place::usageText,
                          {},                         0,     0,           0,
                          {}, {}, {}, text<&C::output>, false},
    {Id::noLog,           "--nolog",                  {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--nolog",                  0,     extract,     0,
                          "Write no log file", {}, {}, set<&C::log, false>, false},
    {Id::enableReport,    "--enable_report",          {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--report",                 0,     extract,     0,
                          "Also write <stem>-report.txt, every\nchunk parsed", {}, {}, set<&C::report>, false},
    {Id::noSmacker,       "--nosmacker",              {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--nosmacker",              0,     extractList, 0,
                          "Leave out Smacker videos", {}, {}, set<&C::smacker, false>, false},
    {Id::noBmap,          "--nobmap",                 {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--nobmap",                 0,     extractList, 0,
                          "Leave out still images", {}, {}, set<&C::stillImages, false>, false},
    {Id::noWave,          "--nowave",                 {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--nowave",                 0,     extractList, 0,
                          "Leave out sounds", {}, {}, set<&C::sounds, false>, false},
    {Id::smackerOnly,     "--smackeronly",            {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--smackeronly",            0,     extractList, 0,
                          "Only Smacker videos", {}, {}, only<&C::smacker>, false},
    {Id::bmapOnly,        "--bmaponly",               {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--bmaponly",               0,     extractList, 0,
                          "Only still images", {}, {}, only<&C::stillImages>, false},
    {Id::waveOnly,        "--waveonly",               {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--waveonly",               0,     extractList, 0,
                          "Only sounds", {}, {}, only<&C::sounds>, false},
    {Id::partialFlc,      "--enable_partial_flc",     {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--flc",                    0,     extractList, 0,
                          "Also write FLC animation frames as BMP", {}, {}, set<&C::flcFrames>, false},
    {Id::partialPhoneme,  "--enable_partial_phoneme", {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--phoneme",                0,     extractList, 0,
                          "Also write phoneme (face texture)\nframes as BMP", {}, {}, set<&C::phonemeFrames>, false},
    {Id::forceWaveLoop,   "--force_wave_loop",        {},    Reader::moduleFlag, Value::none,    {},        Place::usageText,
                          "--force-loop",             0,     extract,     0,
                          "Give every sound a looped tail that\nfades out", {}, {}, set<&C::forceLoop>, false},
    {Id::loopFadeLen,     "-loopfadelen",             "-lf", Reader::frameValue, Value::real,    "secs",    Place::usageText,
                          "--loop-fade",              0,     extract,     0,
                          "Fade the looped tail over SECS seconds\n(default {default})", {}, "5",
                          seconds<&C::loopFadeLength>, false},
    {Id::loopFadeSil,     "-loopfadesil",             {},    Reader::frameValue, Value::real,    "secs",    Place::usageText,
                          "--loop-silence",           0,     extract,     0,
                          "Add SECS seconds of silence after the\nfade (default {default})", {}, "1",
                          seconds<&C::loopFadeSilence>, false},

    // Described by the block after the usage text.
    {Id::help,            "--help",                   "-h",  Reader::alone,      Value::none,    {},        Place::furtherParameters,
                          "--help",                   'h',   everyCommand, 0,
                          "Show this text", "Show this text (as the only argument)", {}, set<&C::help>, false},
    {Id::version,         "--version",                {},    Reader::alone,      Value::none,    {},        Place::furtherParameters,
                          {},                         0,     0,           0,
                          {}, "Show the version (as the only argument)", {}, nullptr, false},
    {Id::maxOutput,       "--max-output",             {},    Reader::runLimit,   Value::size,    "SIZE",    Place::furtherParameters,
                          "--max-output",             0,     extract,     0,
                          "Stop before the files written pass SIZE\nbytes in all (K, M, G: 2^10, 2^20, 2^30;\ndefault {default})",
                          {}, Outputs::defaultLimitText, limit<true>, true},
    {Id::maxMessages,     "--max-messages",           {},    Reader::runLimit,   Value::count,   "N",       Place::furtherParameters,
                          "--max-messages",           0,     reading,     0,
                          "Show and log at most N ERROR and WARNING\nlines, then count the rest (default {default})",
                          {}, "10000", limit<false>, true},
    {Id::flcOnly,         "--flconly",                {},    Reader::moduleFlag, Value::none,    {},        Place::furtherParameters,
                          "--flconly",                0,     extractList, 0,
                          "Only FLC animations, as BMP frames", "Enable only FLC graphic ripping", {},
                          only<&C::flcFrames>, false},
    {Id::list,            "--list",                   {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          {},                         0,     0,           0,
                          {}, "List the objects instead of ripping", {}, set<&C::listOnly>, false},
    {Id::manifest,        "--manifest",               {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          "--manifest",               0,     extract,     0,
                          "Also write <stem>-objects.json, every\nobject and the files written for it",
                          "Also write <out>-objects.json, every\nobject and the files written for it", {}, manifest, true},
    {Id::html,            "--html",                   {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          "--html",                   0,     extract,     0,
                          "Also write index.html in each input's\nfolder, a page that shows every object\nand plays its files; with several\ninputs, DIR/index.html links them",
                          "Also write <out>-index.html, a page that\nshows every object and plays its files", {}, set<&C::html>, false},
    {Id::ids,             "--id",                     {},    Reader::moduleOption, Value::idList, "LIST",   Place::furtherParameters,
                          "--id",                     0,     extractList, 0,
                          "Only these object ids: ids and ranges\na..b, separated by commas",
                          "Rip only these object ids: ids and\nranges a..b, separated by commas", {}, idList, true},
    {Id::namePattern,     "--name",                   {},    Reader::moduleOption, Value::pattern, "PATTERN", Place::furtherParameters,
                          "--name",                   0,     extractList, 0,
                          "Only objects whose name matches\n(* ? [...], letters in any case)",
                          "Rip only objects whose name matches\n(* ? [...], letters in any case)", {}, namePattern, true},
    {Id::names,           "--names",                  {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          "--names",                  0,     extractList, 0,
                          "Put object names in output names", {}, {}, set<&C::namesInFileNames>, false},
    {Id::raw,             "--raw",                    {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          "--raw",                    0,     extractList, 0,
                          "Keep objects of unknown types and\nchunks without an object as .bin", {}, {}, set<&C::raw>, false},
    {Id::gif,             "--gif",                    {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          "--gif",                    0,     extract,     0,
                          "Write every FLC and phoneme animation\nas one looping animated GIF", {}, {}, set<&C::gif>, false},
    // The commands read every such file as far as it goes.
    {Id::salvage,         "--salvage",                {},    Reader::moduleOption, Value::none,  {},        Place::furtherParameters,
                          "--salvage",                0,     reading,     reading,
                          "Read a file cut short or with bytes\nappended as far as it goes",
                          "Extract what a file cut short or with\nbytes appended holds", {}, set<&C::salvage>, false},

    // Read by the command words alone.
    {Id::directory,       {},                         {},    Reader::alone,      Value::text,    "DIR",     Place::commandsOnly,
                          "--directory",              'C',   extract,     0,
                          "Write each input's folder under DIR\n(default the current folder)", {}, {},
                          text<&C::directory>, false},
    {Id::keepExisting,    {},                         {},    Reader::alone,      Value::none,    {},        Place::commandsOnly,
                          "--keep-existing",          'k',   extract,     0,
                          "Keep files that exist; report each", {}, {}, set<&C::keepExisting>, false},
    // Only extract prints a summary line.
    {Id::quiet,           {},                         {},    Reader::alone,      Value::none,    {},        Place::commandsOnly,
                          "--quiet",                  'q',   everyCommand, bit(Command::list) | bit(Command::check),
                          "No summary line", {}, {}, set<&C::quiet>, false},
    {Id::verbose,         {},                         {},    Reader::alone,      Value::none,    {},        Place::commandsOnly,
                          "--verbose",                'v',   extract,     0,
                          "Print each file's path as it is written", {}, {}, set<&C::verbose>, false},
    {Id::jobs,            {},                         {},    Reader::alone,      Value::count,   "N",       Place::commandsOnly,
                          "--jobs",                   'j',   extract,     0,
                          "Extract N inputs at a time (default the\nnumber of processors)", {}, {}, jobs, false},
    {Id::json,            {},                         {},    Reader::alone,      Value::none,    {},        Place::commandsOnly,
                          "--json",                   0,     bit(Command::list) | bit(Command::check) | bit(Command::diff), 0,
                          "Print JSON instead of lines", {}, {}, set<&C::json>, false},
    {Id::outFile,         {},                         {},    Reader::alone,      Value::text,    "OUT",     Place::commandsOnly,
                          "--output",                 'o',   rebuilding,  0,
                          "Write the rebuilt file as OUT (never\nFILE itself)", {}, {}, text<&C::rebuiltFile>, false},
    {Id::dryRun,          {},                         {},    Reader::alone,      Value::none,    {},        Place::commandsOnly,
                          "--dry-run",                'n',   bit(Command::pack), 0,
                          "Print what would be put back, write\nnothing", {}, {}, set<&C::dryRun>, false},
    {Id::maxMemory,       {},                         {},    Reader::alone,      Value::size,    "SIZE",    Place::commandsOnly,
                          "--max-memory",             0,     extract,     0,
                          "Let the pictures of the inputs take at\nmost SIZE bytes of memory together (K,\nM, G; default {default})",
                          {}, PictureMemory::defaultLimitText, maxMemory, false},

    // Accepted and ignored.
    {Id::ripAllRaw,       "--ripallraw",              {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::copyCommon,      "--copycommon",             {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::noGraphics,      "--nographics",             {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::noAnimations,    "--noanimations",           {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::noAudio,         "--noaudio",                {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::noStrings,       "--nostrings",              {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::ripData,         "--ripdata",                {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::palettesOff,     "--palettesoff",            {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::normalize,       "--normalize",              {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::decodeAudio,     "--decode_audio",           {},    Reader::frameFlag,  Value::none,    {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::encoding,        "-encoding",                "-e",  Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::bufSize,         "-bufsize",                 "-b",  Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::start,           "-start",                   "-st", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::end,             "-end",                     "-en", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::paletteNum,      "-palettenum",              "-pn", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::backgroundColor, "-backgroundcolor",         "-bg", Reader::frameValue, Value::unread,  {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::audSign,         "-audsign",                 "-as", Reader::frameValue, Value::keyword, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::audEnd,          "-audend",                  "-ae", Reader::frameValue, Value::keyword, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::channels,        "-channels",                "-ch", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::sampRate,        "-samprate",                "-sr", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::sampWidth,       "-sampwidth",               "-sw", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::ignoreBytes,     "-ignorebytes",             "-ib", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::ignoreEnd,       "-ignoreend",               "-ie", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::numLoops,        "-numloops",                "-nl", Reader::frameValue, Value::integer, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
    {Id::loopStyle,       "-loopstyle",               "-ls", Reader::frameValue, Value::keyword, {},        Place::generalOptions,
                          {}, 0, 0, 0, {}, {}, {}, nullptr, false},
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
        helps.push_back({std::move(label), helpLines(option, option.help)});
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

OptionRefusal applyOptions(std::span<const OptionUse> uses, Form form, RunConfig& config)
{
    OptionRefusal refusal;
    const auto apply = [&](const OptionUse& use) {
        if (use.option->apply == nullptr) {
            return;
        }
        if (Refusal line = use.option->apply(config, {*use.option, use.value, form})) {
            refusal = firstRefusal(std::move(refusal), {use.at, std::move(*line)});
        }
    };
    if (form == Form::compatible) {
        // The flag pass runs whole before the value pass; the options of
        // the other readers write fields of their own.
        for (const OptionReader pass : {OptionReader::frameFlag, OptionReader::frameValue}) {
            for (const OptionUse& use : uses) {
                if (use.option->reader == pass) {
                    apply(use);
                }
            }
        }
        for (const OptionUse& use : uses) {
            if (use.option->reader != OptionReader::frameFlag && use.option->reader != OptionReader::frameValue) {
                apply(use);
            }
        }
        // -1 is the value that means "not given" for the loop values.
        const RunConfig defaults;
        if (config.loopFadeLength == -1.0) {
            config.loopFadeLength = defaults.loopFadeLength;
        }
        if (config.loopFadeSilence == -1.0) {
            config.loopFadeSilence = defaults.loopFadeSilence;
        }
    } else {
        for (const OptionUse& use : uses) {
            apply(use);
        }
    }
    return refusal;
}

double textToReal(std::string_view text, double fallback)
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

std::optional<double> secondsValue(std::string_view text)
{
    const std::string copy(text);
    if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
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
        helps.push_back({std::move(label), helpLines(option, option.compatibleText())});
    }
    return formatOptionHelp(helps);
}

} // namespace RipUtil
