#pragma once

#include "files/PictureMemory.h"
#include "run/ExitStatus.h"
#include "run/Options.h"
#include "run/RipModule.h"
#include "run/RipSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

// The command word `argument` names, or nothing: then the command line is
// the old form's.
std::optional<Command> commandNamed(std::string_view argument);

// True when `argument` is "help", the word that asks for the help of the
// command words.
bool isHelpWord(std::string_view argument);

// A command line of the command words, read.
struct CommandLine {
    Command command = Command::extract;
    // The input paths in command-line order; "-" is standard input.
    std::vector<std::string> inputs;
    // The options the modules read, each with its value.
    std::vector<OptionUse> uses;
    // -C: where the inputs' folders go; empty for the current folder.
    std::string directory;
    bool keepExisting = false;
    bool quiet = false;
    bool verbose = false;
    bool json = false;
    // -j; 0 when not given (the number of processors).
    uint64_t jobs = 0;
    // --max-memory: what the pictures of the inputs may take together, and
    // that figure as the user wrote it.
    uint64_t memoryBytes = PictureMemory::defaultLimit;
    std::string memoryText{PictureMemory::defaultLimitText};
    // --help among the options: the command's help is printed instead of a run.
    bool help = false;
};

// Reads `arguments`, the arguments after the command word, GNU style:
// "--name=VALUE" and "--name VALUE", "-j4" and "-j 4", bundled short flags,
// "--" ending the options, "-" an input. Returns the line that refuses the
// command line (unknown option, missing or bad value, an option of another
// command, no input), or nothing with `line` filled.
std::optional<std::string> readCommandWords(Command command, std::span<const std::string_view> arguments,
                                            CommandLine& line);

// The command word, "help" among them, one edit away from `argument`
// (which names none of them); empty when none is.
std::string_view commandOneEditFrom(std::string_view argument);

// The usage line of the command words and the list of the commands, as
// "tarnex --help" shows them before the old form's usage.
std::string commandsList();

// The overview of the command words ("tarnex help").
std::string commandsOverview();
// A command's usage line and options ("tarnex help extract").
std::string commandHelp(Command command);

// The command words, in the order the help lists them.
std::vector<std::string_view> commandWords();

// The settings the modules read for a run of `line`: its options with their
// values, the loop values among them read as numbers.
RipSettings settingsOf(const CommandLine& line);

} // namespace RipUtil
