#pragma once

#include "run/RunConfig.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

// Every feature the command line can ask for, one each. The readers act on
// these; only the option table spells them.
enum class OptionId : uint8_t {
    // Accepted and ignored: the compatible form reads them and nothing acts on them.
    ripAllRaw,
    copyCommon,
    noGraphics,
    noAnimations,
    noAudio,
    noStrings,
    ripData,
    palettesOff,
    normalize,
    decodeAudio,
    encoding,
    bufSize,
    start,
    end,
    paletteNum,
    backgroundColor,
    audSign,
    audEnd,
    channels,
    sampRate,
    sampWidth,
    ignoreBytes,
    ignoreEnd,
    numLoops,
    loopStyle,
    // The compatible form's options with a value that are acted on.
    output,
    loopFadeLen,
    loopFadeSil,
    // The module's switches.
    noLog,
    enableReport,
    noSmacker,
    noBmap,
    noWave,
    smackerOnly,
    flcOnly,
    bmapOnly,
    waveOnly,
    partialFlc,
    partialPhoneme,
    forceWaveLoop,
    // Added to the module: what is in a file, selection, output names.
    list,
    manifest,
    html,
    ids,
    namePattern,
    names,
    raw,
    gif,
    salvage,
    // The run's limits.
    maxOutput,
    maxMessages,
    // Read by the command words alone.
    directory,
    keepExisting,
    maxMemory,
    quiet,
    verbose,
    jobs,
    json,
    // Read by replace and pack alone.
    outFile,
    dryRun,
    // Answered instead of a run.
    help,
    version, // the last: a test walks the ids up to it
};

// Which part of the program reads an option, and so by which rules it is
// found on a command line (readCommandLine applies them all in one pass).
enum class OptionReader : uint8_t {
    // The frame's flag pass: every argument after the input path.
    frameFlag,
    // The frame's value pass: every argument after the input path but the
    // last, which is never an option's name; the next argument is the value
    // and is not consumed, so it is read again as an option itself.
    frameValue,
    // The module's flags: every argument after the program's name, the input
    // path and the values of the frame's options included.
    moduleFlag,
    // Options added to the module. Without a value they are read like its
    // flags; with one, the next argument is the value and belongs to the
    // option alone, and is missing when there is none or when it is itself
    // an option's name.
    moduleOption,
    // The run's limits: after the input path; the value as for a module option.
    runLimit,
    // Read by the entry point only as the one argument after the program's name.
    alone,
};

// What follows an option, and how its reader reads it.
enum class OptionValue : uint8_t {
    none,
    text,       // taken unchanged
    integer,    // a decimal integer
    real,       // the leading decimal real, as a formatted stream reads one
    keyword,    // one of two words
    unread,     // one argument, not read
    size,       // digits alone, with an optional K, M or G
    count,      // digits alone
    idList,     // object ids and ranges separated by commas
    pattern,    // a name pattern as the shell reads one
};

// Where the help describes an option.
enum class OptionHelpPlace : uint8_t {
    usageText,          // the fixed usage text
    furtherParameters,  // the block --help prints after it, in table order
    generalOptions,     // nowhere: accepted and ignored, listed only by name
    commandsOnly,       // only in the help of the command words
};

// The command words, as the bits of the commands an option applies to.
enum class Command : uint8_t {
    extract = 1,
    list = 2,
    check = 4,
    replace = 8,
    pack = 16,
    diff = 32,
};

// The command's word as typed.
std::string_view commandWord(Command command);

// The two forms a command line comes in.
enum class Form : uint8_t {
    // "tarnex <infile> [parameters]", read as the option table's readers say.
    compatible,
    // "tarnex extract|list|check [OPTIONS] FILE...", GNU style.
    commands,
};

struct OptionSpec;

// One option met on a command line, as its value is applied.
struct GivenOption {
    const OptionSpec& option;
    // Its value; nothing for a flag, or for a value that is missing.
    std::optional<std::string_view> value;
    Form form;
};

// Applies an option's value into the run's configuration; returns the line
// that refuses the command line for it, or nothing.
using ApplyOption = std::optional<std::string> (*)(RunConfig& config, const GivenOption& given);

// One option, declared once: its spellings in both forms, how each form
// reads it, the commands it belongs to, its help, and what it does. Another
// command line takes new columns for its own spellings, not another table.
struct OptionSpec {
    OptionId id;
    // The spellings on the command line "tarnex <infile> [parameters]",
    // compared whole and case-sensitively; the short one may be empty.
    std::string_view name;
    std::string_view shortName;
    OptionReader reader;
    OptionValue value;
    // The word that stands for the value in help and in the manual page.
    std::string_view valueWord;
    OptionHelpPlace helpPlace;
    // The spellings of "tarnex extract|list|check", GNU style: the long name
    // (empty where the option has none there) and the letter of the short
    // one (0 for none).
    std::string_view commandName;
    char commandLetter;
    // The commands it applies to, a sum of Command bits.
    uint8_t commands;
    // Of those, the commands it does nothing for, which accept it so that
    // command lines written for it keep working: their help leaves it out.
    uint8_t idleFor;
    // Its description in the help, lines separated by line feeds;
    // "{default}" stands for `defaultText`.
    std::string_view help;
    // The description in the compatible form's help, where it says other than `help`.
    std::string_view compatibleHelp;
    // The value an option with one has when it is not given, as a user would write it.
    std::string_view defaultText;
    // What it does; nothing for an option that is accepted and ignored.
    ApplyOption apply;
    // The commands tell a refusal of `apply` once the whole command line is
    // read and no help is asked for (true), or as the option is met (false).
    bool refusedLate;

    bool appliesTo(Command command) const { return (commands & static_cast<uint8_t>(command)) != 0; }
    // Applies to `command` and does something there.
    bool actsFor(Command command) const { return appliesTo(command) && (idleFor & static_cast<uint8_t>(command)) == 0; }
    // The description in the compatible form's help.
    std::string_view compatibleText() const { return compatibleHelp.empty() ? help : compatibleHelp; }
};

// Every option, in the order of the help.
std::span<const OptionSpec> optionTable();

// The option one of whose spellings is `argument`, or nullptr. An empty
// argument is no option.
const OptionSpec* findOption(std::string_view argument);

// The table's entry for `id`.
const OptionSpec& optionOf(OptionId id);

// One option found on a command line.
struct OptionUse {
    const OptionSpec* option = nullptr;
    // Where its name stands among the arguments (0 is the program's name).
    int32_t at = 0;
    // For an option with a value: the value, or nothing when it is missing.
    std::optional<std::string_view> value;
};

// Every option of every reader in `arguments` (the program's name first), in
// argument order, each found by its reader's rules. Never fails: a missing
// value is a use without one.
std::vector<OptionUse> readCommandLine(std::span<const std::string_view> arguments);

// A command line that cannot be run: the line that says why, and the
// position of the option it concerns, so that of several problems the
// first in argument order can be told.
struct OptionRefusal {
    int32_t at = 0;
    std::string line;

    bool refuses() const { return !line.empty(); }
};

// Of two refusals, the one earlier on the command line; a refusal before none.
OptionRefusal firstRefusal(OptionRefusal a, OptionRefusal b);

// Applies `uses` into `config`: for the compatible form the flag pass,
// then the value pass, then the other readers' options in argument order, a
// later use overriding an earlier one, and a loop value read last as -1
// standing for "not given" (its default); for the commands in the order
// given. Returns the refusal of the option earliest on the command line that
// refuses, or none; every use is applied either way.
OptionRefusal applyOptions(std::span<const OptionUse> uses, Form form, RunConfig& config);

// The decimal real at the start of `text` (digits with an optional fraction and
// exponent); beyond the double range, the largest finite double of that sign;
// `fallback` when the text does not start with a number.
double textToReal(std::string_view text, double fallback);
// A real number written whole: digits with an optional fraction, nothing after.
std::optional<double> secondsValue(std::string_view text);

// Bytes written as digits alone, with an optional K, M or G for 2^10, 2^20 or
// 2^30 of them; nothing for any other text or a value beyond 64 bits.
std::optional<uint64_t> sizeValue(std::string_view text);
// Digits alone; nothing for any other text or a value beyond 64 bits.
std::optional<uint64_t> countValue(std::string_view text);

// The option of the command words whose long name is `name` (without "=..."),
// or nullptr.
const OptionSpec* findCommandOption(std::string_view name);
// The one whose short letter is `letter`, or nullptr.
const OptionSpec* findCommandLetter(char letter);

// The nearest long name of the command words to `argument` (an old-form
// spelling answers with its name there, else a name within a small edit
// distance), or empty when none is close.
std::string_view nearestCommandOption(std::string_view argument);
// The nearest spelling of the old form to `argument`, within a small edit
// distance and not equal to it; empty when none is close.
std::string_view nearestOldOption(std::string_view argument);

// True when one insertion, deletion, substitution or swap of two
// neighbouring letters makes `b` of `a`.
bool oneEditApart(std::string_view a, std::string_view b);

// Of `names`, the first nearest to `argument` within a small edit distance
// (at most two edits, and fewer than half the letters of the name, so that a
// short name never stands for another); empty when none is that close.
std::string_view nearestOf(std::string_view argument, std::span<const std::string_view> names);

// The help of every option of `command`, in table order and the usage text's layout.
std::string commandOptionsHelp(Command command);

// One option described in the help block: its label as typed (with its value,
// "--max-output SIZE") and the lines of its description.
struct OptionHelp {
    std::string option;
    std::vector<std::string> description;
};

// The lines of `options` in the usage text's layout: a tab, the option, tabs
// up to the description column (the fifth tab stop), the first line of the
// description; further lines start at that column. Every line ends with a
// line feed.
std::string formatOptionHelp(std::span<const OptionHelp> options);

// The help of every option that the usage text leaves out and the manual
// page describes, in table order and the usage text's layout.
std::string furtherParametersHelp();

// Writes the compatible form's usage text to standard output.
void printUsage();

} // namespace RipUtil
