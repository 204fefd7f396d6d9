#pragma once

#include "cli/OptionTable.h"
#include "run/ExitStatus.h"
#include "run/RipModule.h"
#include "run/RunConfig.h"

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

// A command line of the command words, read: the run's configuration, and
// what the command words alone have.
struct CommandLine : RunConfig {
    Command command = Command::extract;
    // The input paths in command-line order; "-" is standard input.
    std::vector<std::string> inputs;
    // The options whose refusals are told once the whole line is read, in
    // command-line order, not yet applied.
    std::vector<OptionUse> late;
};

// Reads `arguments`, the arguments after the command word, GNU style:
// "--name=VALUE" and "--name VALUE", "-j4" and "-j 4", bundled short flags,
// "--" ending the options, "-" an input. Returns the line that refuses the
// command line (unknown option, missing or bad value, an option of another
// command, no input), or nothing with `line` filled but for `line.late`.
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

} // namespace RipUtil
