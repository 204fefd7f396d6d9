#include "cli/Commands.h"

#include "files/Folders.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/System.h"
#include "files/UnfinishedNames.h"
#include "files/Exceptions.h"
#include "cli/FolderNames.h"
#include "cli/InputNames.h"
#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "run/ExitStatus.h"
#include "cli/StandardOutput.h"
#include "cli/RebuildCommands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace RipUtil {

namespace {

constexpr Command allCommands[] = {Command::extract, Command::list,    Command::check,
                                   Command::replace, Command::pack, Command::diff};
constexpr std::string_view helpWord = "help";

// What the old form's value options would be told: a name of the command
// words taken as a value is a value forgotten.
bool isOptionName(std::string_view argument)
{
    if (findCommandOption(argument) != nullptr) {
        return true;
    }
    return argument.size() == 2 && argument[0] == '-' && findCommandLetter(argument[1]) != nullptr;
}

std::string unknownOption(std::string_view argument)
{
    std::string line = "unknown option " + std::string(argument);
    if (const std::string_view nearest = nearestCommandOption(argument); !nearest.empty()) {
        line += "; did you mean " + std::string(nearest) + "?";
    }
    return line;
}


// The exit statuses, as every help shows them.
constexpr std::string_view statusTable = "Exit status:\n"
                                         "\t0\tsuccess\n"
                                         "\t1\tthe command line was refused\n"
                                         "\t3\ta failure ended an input's run\n"
                                         "\t4\tan input could not be opened, or is not a script file\n"
                                         "\t6\tthe run completed but some output files were not written\n"
                                         "\t7\tthe run completed but the input is damaged\n"
                                         "With several inputs the most serious status wins: 3, 4, 6, 7.\n";

// How a run that is interrupted ends, which is the system's own.
std::string_view interruptedStatuses()
{
    return System::dosPaths() ? "\t130, 149, 129\tinterrupted (Ctrl+C, Ctrl+Break, the console closed)\n"
                              : "\t130, 143\tinterrupted (SIGINT, SIGTERM)\n";
}

// The exit statuses of the system the program runs on.
std::string statusesHelp()
{
    std::string text(statusTable);
    const size_t last = text.rfind("With several");
    return text.insert(last, interruptedStatuses());
}

} // namespace

std::optional<Command> commandNamed(std::string_view argument)
{
    for (const Command command : allCommands) {
        if (commandWord(command) == argument) {
            return command;
        }
    }
    return std::nullopt;
}

bool isHelpWord(std::string_view argument)
{
    return argument == helpWord;
}

std::optional<std::string> readCommandWords(Command command, std::span<const std::string_view> arguments,
                                            CommandLine& line)
{
    line.command = command;
    bool optionsEnded = false;
    const auto count = static_cast<int32_t>(arguments.size());
    for (int32_t at = 0; at < count; ++at) {
        const std::string_view argument = arguments[static_cast<size_t>(at)];
        if (optionsEnded || argument == "-" || argument.size() < 2 || argument[0] != '-') {
            line.inputs.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of an option given as the next argument, or nothing when
        // there is none or it is an option's name.
        const auto nextValue = [&]() -> std::optional<std::string_view> {
            if (at + 1 >= count || isOptionName(arguments[static_cast<size_t>(at) + 1])) {
                return std::nullopt;
            }
            return arguments[static_cast<size_t>(++at)];
        };
        // Applied as it is met, or kept to be applied once the line is read whole.
        const auto take = [&](const OptionSpec& option, std::optional<std::string_view> value) -> std::optional<std::string> {
            if (option.refusedLate) {
                line.late.push_back({&option, at, value});
                return std::nullopt;
            }
            return option.apply(line, {option, value, Form::commands});
        };
        const auto applies = [&](const OptionSpec& option) -> std::optional<std::string> {
            if (!option.appliesTo(command)) {
                return "option " + std::string(option.commandName) + " does not apply to tarnex " +
                       std::string(commandWord(command));
            }
            return std::nullopt;
        };

        if (argument.starts_with("--")) {
            const size_t equals = argument.find('=');
            const std::string_view name = argument.substr(0, equals);
            const OptionSpec* option = findCommandOption(name);
            if (option == nullptr) {
                return unknownOption(name);
            }
            if (auto refusal = applies(*option)) {
                return refusal;
            }
            std::optional<std::string_view> value;
            if (option->value == OptionValue::none) {
                if (equals != std::string_view::npos) {
                    return "option " + std::string(name) + " takes no value";
                }
            } else {
                value = equals != std::string_view::npos ? argument.substr(equals + 1) : nextValue();
                if (!value) {
                    return "missing value for " + std::string(option->commandName);
                }
            }
            if (auto refusal = take(*option, value)) {
                return refusal;
            }
            continue;
        }

        // Short options, bundled: "-qk", "-vj2", "-C dir".
        for (size_t letter = 1; letter < argument.size(); ++letter) {
            const OptionSpec* option = findCommandLetter(argument[letter]);
            if (option == nullptr) {
                // A habit of the old form ("-o", "-lf") is told whole.
                return letter == 1 ? unknownOption(argument)
                                   : "unknown option -" + std::string(1, argument[letter]);
            }
            // The old form's "-o" stays a habit told whole where no command takes it.
            if (letter == 1 && !option->appliesTo(command) && findOption(argument) != nullptr) {
                return "unknown option " + std::string(argument);
            }
            if (auto refusal = applies(*option)) {
                return refusal;
            }
            std::optional<std::string_view> value;
            if (option->value != OptionValue::none) {
                value = letter + 1 < argument.size() ? argument.substr(letter + 1) : nextValue();
                if (!value) {
                    return "missing value for " + std::string(option->commandName);
                }
                letter = argument.size();
            }
            if (auto refusal = take(*option, value)) {
                return refusal;
            }
        }
    }
    if (line.inputs.empty() && !line.help) {
        return "no input file; " + usageLine(command);
    }
    return std::nullopt;
}

std::string_view commandOneEditFrom(std::string_view argument)
{
    for (const Command command : allCommands) {
        if (oneEditApart(argument, commandWord(command))) {
            return commandWord(command);
        }
    }
    return oneEditApart(argument, helpWord) ? helpWord : std::string_view();
}

std::string commandsList()
{
    std::string text = "usage: tarnex COMMAND [OPTIONS] FILE...\n"
                       "\n"
                       "Commands:\n";
    text += formatOptionHelp(std::vector<OptionHelp>{
        {"extract", {"Write every object of each FILE as files,", "each FILE into a folder of its own"}},
        {"list", {"Print the objects of each FILE, one a line"}},
        {"check", {"Read each FILE whole and tell what is wrong"}},
        {"replace", {"Write FILE with the media of objects", "taken from WAV, BMP or Smacker files"}},
        {"pack", {"Write FILE with every file changed in", "its extracted folder put back"}},
        {"diff", {"Tell the objects two files hold", "differently"}},
        {"help [COMMAND]", {"Show this text, or a command's options"}},
    });
    return text;
}

std::string commandsOverview()
{
    std::string text = commandsList();
    text += "\n"
            "\"tarnex help COMMAND\" shows a command's options. FILE \"-\" is standard\n"
            "input; \"--\" ends the options. \"tarnex <infile> [parameters]\" is the\n"
            "compatible form (\"tarnex --help\" describes it); \"tarnex --version\" shows\n"
            "the version.\n"
            "\n";
    text += statusesHelp();
    return text;
}

std::string commandHelp(Command command)
{
    std::string text = usageLine(command) + "\n\nOptions:\n" + commandOptionsHelp(command) + "\n";
    if (command == Command::list) {
        // The words of the kind column, which the JSON and the page use too.
        text += "Kinds: sound, image, smacker, flc, phoneme, composite, type-N (a type\n"
                "that is not extracted), orphan (data without an object record).\n"
                "Marks: - (complete), cut, damaged, no-data; for an orphan, \"data\n"
                "without an object record\".\n\n";
    }
    text += rebuildHelpNotes(command);
    text += statusesHelp();
    return text;
}

std::vector<std::string_view> commandWords()
{
    std::vector<std::string_view> words;
    for (const Command command : allCommands) {
        words.push_back(commandWord(command));
    }
    return words;
}

} // namespace RipUtil
