#pragma once

#include "files/PictureMemory.h"
#include "run/ExitStatus.h"
#include "run/Options.h"
#include "run/RipModule.h"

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
    // -o of replace and pack: the file rebuilt; empty when not given.
    std::string output;
    // -n of pack.
    bool dryRun = false;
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


// The folder `extract` writes the input `path` into, under `directory`:
// the path without its last extension when it is relative and, lexically
// normalised, stays inside the current folder, else the stem alone; the
// stem followed by ".d" when there is no extension (a folder of the input's
// own name would be the input); "stdin" for "-". Every component is mended
// by folderNameFrom, so the folder lies under `directory`. Without a
// separator at the end; folders joined with "/". On Windows a component made
// from the input that Windows cannot hold is named as windowsFolderName says,
// and the first such component as it was goes to `changedName`.
std::string inputFolder(const std::string& directory, const std::string& path, std::string* changedName = nullptr);
// The input's stem, the base of the names of its files: its last component
// without its last extension (a name whose only dot is its first character
// is its own stem), mended by folderNameFrom; "stdin" for "-".
std::string inputStem(const std::string& path);

// "512 bytes", "1.2 KB", "3.0 MB", "1.5 GB": a size as the summary gives it.
std::string sizeText(uint64_t bytes);

// Runs "tarnex help [COMMAND]" or a command of the command words, with the
// modules `buildModules` makes (one list for each input running at a time).
// `arguments` are all of them, the program's name first. Returns the exit
// status: 0, 1 (refused), or for the inputs the most serious of 3, 4, 6, 7.
ExitStatus runCommandWords(std::span<const std::string_view> arguments, ModuleList (*buildModules)());

} // namespace RipUtil
