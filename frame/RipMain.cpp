#include "frame/RipMain.h"

#include "files/FilePath.h"
#include "files/Outputs.h"
#include "files/System.h"
#include "frame/Exceptions.h"
#include "frame/OutputNames.h"
#include "frame/RipLog.h"
#include "frame/Version.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <optional>

namespace RipUtil {

namespace {

// Whole milliseconds between two readings of the processor clock. The figure
// is only informational, and processor time is steady however busy the disk is.
int32_t millisecondsBetween(std::clock_t start, std::clock_t end)
{
    return static_cast<int32_t>(static_cast<int64_t>(end - start) * 1000 / CLOCKS_PER_SEC);
}

// "tarnex --help" alone asks for the usage (and "tarnex --version" for the
// version), unless a file of that name exists to be extracted.
bool asksFor(int argc, const char* const argv[], std::initializer_list<const char*> names)
{
    const auto named = [&](const char* name) { return textEquals(argv[1], name); };
    if (argc != 2 || std::none_of(names.begin(), names.end(), named)) {
        return false;
    }
    std::error_code ignored;
    return !std::filesystem::exists(filePath(argv[1]), ignored);
}

// The limits of a run, from "--max-output SIZE" and "--max-messages N".
struct RunLimits {
    uint64_t outputBytes = Outputs::defaultLimit;
    std::string outputText = "16G";
    uint64_t messages = RipLog::defaultMessageLimit;
};

// Decimal digits alone, or nothing when there are none, other characters or
// a value beyond 64 bits.
std::optional<uint64_t> digitsValue(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > (std::numeric_limits<uint64_t>::max() - (c - '0')) / 10) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// Bytes, with an optional K, M or G for 2^10, 2^20 or 2^30 of them.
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
    const std::optional<uint64_t> count = digitsValue(shift == 0 ? text : text.substr(0, text.size() - 1));
    if (!count || *count > std::numeric_limits<uint64_t>::max() >> shift) {
        return std::nullopt;
    }
    return *count << shift;
}

// Reads the limits from the arguments after the input path; a later option
// overrides an earlier one. Prints the one line that names a missing or bad
// value and returns nothing then.
std::optional<RunLimits> parseRunLimits(int argc, const char* const argv[])
{
    RunLimits limits;
    for (int i = 2; i < argc; ++i) {
        const bool output = textEquals(argv[i], "--max-output");
        if (!output && !textEquals(argv[i], "--max-messages")) {
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "Missing value for " << argv[i] << '\n';
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        const std::optional<uint64_t> parsed = output ? sizeValue(value) : digitsValue(value);
        if (!parsed) {
            std::cerr << "Bad value for " << argv[i - 1] << ": " << value << '\n';
            return std::nullopt;
        }
        if (output) {
            limits.outputBytes = *parsed;
            limits.outputText = value;
        } else {
            limits.messages = *parsed;
        }
    }
    return limits;
}

// The log's share of a run: its message limit from the start, and at the
// end, also through an exception, its file closed (put in place before the
// entry point reports the failure, and before the run's outputs end).
struct RunLog {
    explicit RunLog(uint64_t messageLimit) { RipLog::beginRun(messageLimit); }
    ~RunLog() { RipLog::endRun(); }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;
};

// Lets `module` extract the input; the lines held back past the message
// limit are counted in one last line whether the rip completes or fails.
void ripWithCount(RipModule& module, RipInput& input, const std::string& outputBase, RipSettings& settings,
                  ModuleContext& context)
{
    try {
        module.rip(input, outputBase, settings, context);
    } catch (...) {
        RipLog::reportHeldBack();
        throw;
    }
    RipLog::reportHeldBack();
}

int run(int argc, const char* const argv[], ModuleList (*buildModules)())
{
    const ModuleList modules = buildModules();

    if (argc < 2) {
        printUsage();
        for (const auto& module : modules) {
            if (module->showUsage) {
                std::cout << module->usageText;
            }
        }
        return 1;
    }
    if (asksFor(argc, argv, {"--version"})) {
        std::cout << "tarnex " << programVersion() << '\n';
        return 0;
    }
    if (asksFor(argc, argv, {"--help", "-h"})) {
        printUsage();
        std::cout << "\nFurther parameters:\n" << frameOptionHelp();
        for (const auto& module : modules) {
            std::cout << module->helpText;
        }
        return 0;
    }

    const std::optional<RunLimits> limits = parseRunLimits(argc, argv);
    if (!limits) {
        return 1;
    }

    RipSettings settings;
    parseOptions(argc, argv, settings);
    settings.argCount = argc;
    settings.args.assign(argv, argv + argc);
    // A command line a module refuses is a bad command line: nothing is read or written.
    for (const auto& module : modules) {
        const std::string problem = module->checkOptions(settings);
        if (!problem.empty()) {
            std::cerr << problem << '\n';
            return 1;
        }
    }

    const std::clock_t startTime = std::clock();
    const std::string inputPath = argv[1];
    const std::string inputName = outputBaseName(inputPath);
    const std::string outputBase = settings.output.empty() ? inputName : settings.output;

    RipInput input(inputPath);
    Outputs outputs(inputPath, limits->outputBytes, limits->outputText);
    const RunLog runLog(limits->messages);
    ModuleContext context;
    context.outputs = &outputs;

    if (modules.empty()) {
        std::cout << "Ripper was built with no modules!\n";
        return 5;
    }

    bool handled = false;
    for (const auto& module : modules) {
        if (module->recognise(input, settings, context)) {
            std::cout << "Input file: " << inputName << '\n';
            ripWithCount(*module, input, outputBase, settings, context);
            handled = true;
        }
        input.reopen();
    }
    if (!handled) {
        for (const auto& module : modules) {
            const std::string note = module->nearMiss();
            if (!note.empty()) {
                std::cerr << note << '\n';
            }
        }
        std::cout << "No module could recognize this file: no output\n";
    }

    const int32_t elapsed = millisecondsBetween(startTime, std::clock());
    std::cout << "Time elapsed: " << elapsed / 1000.0 << " secs\n";
    return 0;
}

} // namespace

int runRipper(int argc, const char* const argv[], ModuleList (*buildModules)())
{
    // A console closed early (a pager quit, "| head") must not end the run:
    // its lines are lost, the files and the log are still written.
    System::ignoreClosedOutput();
    try {
        return run(argc, argv, buildModules);
    } catch (const FileOpenException& failure) {
        std::cerr << "Error opening file " << failure.fileName << " for reading \n";
        return 4;
    } catch (const std::exception& failure) {
        std::cerr << "Error: " << failure.what() << '\n';
        return 3;
    } catch (...) {
        std::cerr << "Unhandled exception: aborting\n";
        return 2;
    }
}

} // namespace RipUtil
