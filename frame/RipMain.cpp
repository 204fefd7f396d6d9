#include "frame/RipMain.h"

#include "frame/Exceptions.h"
#include "frame/OutputFile.h"
#include "frame/OutputNames.h"
#include "frame/Version.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iostream>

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
    return !std::filesystem::exists(argv[1], ignored);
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
    const ProtectedInput protectedInput(inputPath);
    ModuleContext context;

    if (modules.empty()) {
        std::cout << "Ripper was built with no modules!\n";
        return 5;
    }

    bool handled = false;
    for (const auto& module : modules) {
        if (module->recognise(input, settings, context)) {
            std::cout << "Input file: " << inputName << '\n';
            module->rip(input, outputBase, settings, context);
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
