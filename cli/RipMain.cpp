#include "cli/RipMain.h"

#include "files/Folders.h"
#include "files/Outputs.h"
#include "files/System.h"
#include "cli/CommandRun.h"
#include "files/Exceptions.h"
#include "cli/OptionTable.h"
#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "run/InputRun.h"
#include "files/Version.h"

#include <chrono>
#include <iostream>

namespace RipUtil {

namespace {

// Whole milliseconds of wall-clock time since `start`: the time the user
// waited, also while the run waited for the disk.
int32_t millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// One line on standard error for each argument after the input that nothing
// reads: the old form would otherwise drop a misspelt option, a second input
// or an option's forgotten value without a word.
void warnOfIgnoredArguments(std::span<const std::string_view> arguments, std::span<const OptionUse> uses)
{
    constexpr size_t firstParameter = 2;
    std::vector<bool> read(arguments.size(), false);
    for (const OptionUse& use : uses) {
        read[static_cast<size_t>(use.at)] = true;
        if (use.value && static_cast<size_t>(use.at) + 1 < read.size()) {
            read[static_cast<size_t>(use.at) + 1] = true;
        }
    }
    for (size_t at = firstParameter; at < arguments.size(); ++at) {
        if (read[at]) {
            continue;
        }
        const std::string_view argument = arguments[at];
        std::string line = "Warning: ignored argument: " + printableText(argument);
        const OptionSpec* option = findOption(argument);
        if (option != nullptr && option->reader == OptionReader::frameValue && at + 1 == arguments.size()) {
            line += " (" + std::string(argument) + " needs a value)";
        } else if (nameExists(std::string(argument))) {
            line += " (the old form reads one input; tarnex extract takes several)";
        } else if (const std::string_view nearest = nearestOldOption(argument); !nearest.empty()) {
            line += " (did you mean " + std::string(nearest) + "?)";
        }
        std::cerr << line << '\n';
    }
}

// "tarnex --help" alone asks for the usage (and "tarnex --version" for the
// version), unless a file of that name exists to be extracted.
bool asksFor(int argc, const char* const argv[], OptionId id)
{
    const OptionSpec* option = argc == 2 ? findOption(argv[1]) : nullptr;
    if (option == nullptr || option->id != id) {
        return false;
    }
    return !nameExists(argv[1]);
}

ExitStatus run(int argc, const char* const argv[], ModuleList (*buildModules)())
{
    const ModuleList modules = buildModules();

    if (argc < 2) {
        printUsage();
        for (const auto& module : modules) {
            if (module->showUsage) {
                std::cout << module->usageText;
            }
        }
        return ExitStatus::refused;
    }
    const std::vector<std::string_view> arguments(argv, argv + argc);
    if (commandNamed(arguments[1]) || isHelpWord(arguments[1])) {
        return runCommandWords(arguments, buildModules);
    }
    if (asksFor(argc, argv, OptionId::version)) {
        std::cout << "tarnex " << programVersion() << '\n';
        return ExitStatus::done;
    }
    if (asksFor(argc, argv, OptionId::help)) {
        // The commands first: they are what a newcomer is looking for.
        std::cout << commandsList() << "\n\"tarnex help COMMAND\" shows a command's options.\n\n";
        printUsage();
        std::cout << "\nFurther parameters:\n" << furtherParametersHelp();
        return ExitStatus::done;
    }

    // Read once, in the two passes the form has always had: what the
    // table's readers find, and from it every setting of the run.
    const std::vector<OptionUse> uses = readCommandLine(arguments);
    warnOfIgnoredArguments(arguments, uses);
    RunConfig config;
    // A command line that cannot be run is a bad command line: nothing is
    // read or written, and of several problems the first on the line is told.
    if (const OptionRefusal refusal = applyOptions(uses, Form::compatible, config); refusal.refuses()) {
        std::cerr << refusal.line << '\n';
        return ExitStatus::refused;
    }
    const auto startTime = std::chrono::steady_clock::now();
    const std::string inputPath = argv[1];
    const std::string inputName = outputBaseName(inputPath);
    const std::string outputBase = config.output.empty() ? inputName : config.output;

    RipInput input(inputPath, RipInput::defaultWindowSize, statedLengthOf(modules));
    Outputs outputs(inputPath, config.limits.outputBytes, config.limits.outputText);
    // Made after the outputs, so that the log's file is closed (put in place)
    // before they end, also through an exception, and before the entry point
    // reports the failure.
    Run::InputRun run(modules, input, outputs,
                      {.style = MessageStyle::compatible,
                       .console = &std::cout,
                       .messageLimit = config.limits.messages,
                       .linePrefix = {},
                       .taking = Run::Taking::everyRecognising,
                       .damageLinesCount = false});

    if (modules.empty()) {
        std::cout << "Ripper was built with no modules!\n";
        return ExitStatus::noModules;
    }

    const size_t taken = run.take(config, [&](RipModule& module) {
        std::cout << "Input file: " << inputName << '\n';
        run.counted([&] {
            module.rip(input, outputBase, config, run.context());
            return ExitStatus::done;
        });
    });
    if (taken == 0) {
        for (const std::string& note : run.nearMisses()) {
            std::cerr << note << "; " << optionOf(OptionId::salvage).name << " extracts what it can\n";
        }
        std::cout << "No module could recognize this file: no output\n";
    }

    const int32_t elapsed = millisecondsSince(startTime);
    std::cout << "Time elapsed: " << elapsed / 1000.0 << " secs\n";
    // A run that could not write some of its files did not succeed, though
    // it went on: said last, where a user looks, and in the status.
    if (const uint64_t unwritten = run.log().unwrittenCount(); unwritten > 0) {
        std::cout.flush();
        std::cerr << "Error: output files not written: " << unwritten << '\n';
    }
    // The run completed, but what came out is not all the input was meant to hold.
    return run.ended(ExitStatus::done);
}

} // namespace

int runRipper(int argc, const char* const argv[], ModuleList (*buildModules)())
{
    // A console closed early (a pager quit, "| head") must not end the run:
    // its lines are lost, the files and the log are still written.
    System::ignoreClosedOutput();
    try {
        return exitCode(run(argc, argv, buildModules));
    } catch (const FileOpenException& failure) {
        std::cerr << "Error opening file " << printablePath(failure.fileName) << " for reading \n";
        // A command word mistyped reaches the old form as the name of its input.
        if (argc >= 2 && failure.fileName == argv[1]) {
            if (const std::string_view command = commandOneEditFrom(argv[1]); !command.empty()) {
                std::cerr << "did you mean `tarnex " << command << "`?\n";
            }
        }
        return exitCode(ExitStatus::notOpened);
    } catch (const std::exception& failure) {
        std::cerr << "Error: " << failure.what() << '\n';
        return exitCode(ExitStatus::failed);
    } catch (...) {
        std::cerr << "Unhandled exception: aborting\n";
        return exitCode(ExitStatus::unknownFailure);
    }
}

} // namespace RipUtil
