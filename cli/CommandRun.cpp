#include "cli/CommandRun.h"

#include "cli/InputFolders.h"
#include "cli/InputNames.h"
#include "cli/RebuildCommands.h"
#include "cli/StandardOutput.h"
#include "files/Exceptions.h"
#include "files/Folders.h"
#include "files/OutputNames.h"
#include "files/System.h"
#include "run/InputPool.h"
#include "run/InputRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

namespace RipUtil {

ExitStatus CommandInput::run(ModuleList& modules)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string standardInput = path_ == "-" ? System::standardInputName() : std::string();
    const std::string inputPath = standardInput.empty() ? path_ : standardInput;
    // A JSON document is printed only whole: an input that fails gives its
    // member with the error instead, so the array stays JSON whatever happens.
    std::ostringstream document;
    std::ostream& printed = line_.json ? document : out_;

    if (System::expandsPatterns() && hasWildcards(path_)) {
        err_ << "cannot open " << shown_ << ": no file matches the pattern\n";
        return ExitStatus::notOpened;
    }
    std::optional<RipInput> input;
    try {
        // A stream (standard input, a FIFO) is read only as far as its first
        // bytes promise a script file, as the compatible form reads it.
        input.emplace(inputPath, RipInput::defaultWindowSize, statedLengthOf(modules));
    } catch (const FileOpenException&) {
        const int error = errno;
        return failed(modules, ExitStatus::notOpened, "cannot open " + shown_ + ": " + openFailureReason(inputPath, error));
    }

    const bool extracting = line_.command == Command::extract;
    Outputs outputs(inputPath, plan_.limits.outputBytes, plan_.limits.outputText);
    outputs.shareLimit(plan_.outputUsed);
    outputs.keepExisting(line_.keepExisting);
    outputs.wholeFilesOnly(true);
    outputs.sharePictureMemory(plan_.pictures);
    const std::string logName = outputName(folder_ + System::folderSeparator() + inputStem(path_), {}, "-log.txt");
    bool logWritten = false;
    outputs.onWritten([this, &logName, &logWritten](const std::string& name, uint64_t) {
        logWritten = logWritten || name == logName;
        ++plan_.filesWritten;
        if (line_.verbose) {
            out_ << shownPath(name) << '\n' << std::flush;
        }
    });
    const bool checking = line_.command == Command::check;
    // A check names the files a rip would write, and writes none of them.
    outputs.writeNowhere(checking);
    Run::InputRun run(modules, *input, outputs,
                      {.style = MessageStyle::explained,
                       .console = &err_,
                       .messageLimit = plan_.limits.messages,
                       // Every line of a check names its input; its JSON takes the lines bare.
                       .linePrefix = checking ? (line_.json ? std::string() : shown_ + ": ") : prefix(),
                       .taking = Run::Taking::firstOrNearMiss,
                       .damageLinesCount = true});
    RipLog& log = run.log();
    RunContext& context = run.context();
    context.reportDamage = true;
    context.fileHashes = true;
    context.outputBase = folder_ + System::folderSeparator() + inputStem(path_);
    context.inputName = path_;
    // A page of objects is the folder's own index.
    context.pageName = folder_ + System::folderSeparator() + "index.html";
    context.page = page_;
    RunTally tally;
    context.tally = &tally;

    RipModule* recognised = nullptr;
    run.take(line_, [&recognised](RipModule& module) { recognised = &module; });
    if (recognised == nullptr) {
        return failed(modules, ExitStatus::notOpened, shown_ + ": not a script file");
    }
    if (checking) {
        return check(modules, *recognised, *input, context, document);
    }

    ExitStatus status = ExitStatus::done;
    bool threw = false;
    try {
        status = run.counted([&] { return runRecognised(*recognised, *input, context, printed); });
    } catch (const std::exception& thrown) {
        status = failed(modules, ExitStatus::failed, prefix() + "Error: " + thrown.what());
        threw = true;
    }
    log.close();
    if (!threw) {
        printedWhole(status, document);
    }
    if (extracting && !logWritten) {
        removeEarlierLog(logName, outputs);
    }

    status = run.ended(status);
    if (extracting) {
        tellExtracted(outputs, tally, log, start);
    }
    return status;
}

ExitStatus CommandInput::failed(const ModuleList& modules, ExitStatus status, const std::string& line)
{
    err_ << line << '\n';
    if (line_.json && !modules.empty()) {
        out_ << modules.front()->failedInputJson(line_.command == Command::check, path_, line);
    }
    return status;
}

ExitStatus CommandInput::printedWhole(ExitStatus status, const std::ostringstream& document)
{
    if (line_.json) {
        out_ << document.str();
    }
    return status;
}

ExitStatus CommandInput::runRecognised(RipModule& module, RipInput& input, RunContext& context, std::ostream& out)
{
    switch (line_.command) {
    case Command::extract:
        if (!extract(module, input, context)) {
            return ExitStatus::failed;
        }
        break;
    case Command::list:
        list(module, input, context, out);
        break;
    case Command::check:
    // The rebuilding commands never reach an input's run.
    case Command::replace:
    case Command::pack:
    case Command::diff:
        break;
    }
    return ExitStatus::done;
}

namespace {

ExitStatus runInputs(const RunPlan& plan, const std::vector<std::string>& folders)
{
    const CommandLine& line = *plan.line;
    const size_t count = line.inputs.size();
    std::vector<std::string> jsonDocuments;
    const bool collectJson = line.json;
    ExitStatus status = ExitStatus::done;

    const auto finish = [&](size_t index, const std::string& out, const std::string& err, ExitStatus inputStatus) {
        if (collectJson) {
            std::string document = out;
            while (!document.empty() && document.back() == '\n') {
                document.pop_back();
            }
            jsonDocuments.push_back(std::move(document));
        } else {
            std::cout << out;
        }
        std::cout.flush();
        std::cerr << err;
        std::cerr.flush();
        status = moreSerious(status, inputStatus);
        (void)index;
    };

    size_t threads = line.jobs != 0 ? static_cast<size_t>(std::min<uint64_t>(line.jobs, count))
                                    : std::max<size_t>(1, std::thread::hardware_concurrency());
    threads = std::min(threads, count);
    if (line.command != Command::extract) {
        threads = 1;
    }

    if (line.command == Command::list) {
        printListHeads(plan);
    }
    // Progress only where a person watches: then even one input runs on a
    // thread of its own, its lines held, so that the main thread can redraw
    // the progress line without ever writing into the middle of one.
    const bool showProgress = line.command == Command::extract && !line.verbose &&
                              System::isTerminal(System::StandardStream::error);
    if (count == 1 && !collectJson && !showProgress) {
        // One input: its lines reach the console as they come.
        ModuleList modules = plan.buildModules();
        CommandInput run(plan, line.inputs[0], folders[0], std::cout, std::cerr, nullptr);
        return run.run(modules);
    }

    std::vector<PageCounts> pages(count);
    const auto makeRunner = [&]() -> Run::InputRunner {
        // Each thread's modules are its own.
        auto modules = std::make_shared<ModuleList>(plan.buildModules());
        return [&, modules](size_t index, std::ostringstream& out, std::ostringstream& err) {
            CommandInput run(plan, line.inputs[index], folders[index], out, err, &pages[index]);
            try {
                return run.run(*modules);
            } catch (...) {
                err << "Unhandled exception: aborting\n";
                if (line.json && !modules->empty()) {
                    out.str({});
                    out << modules->front()->failedInputJson(line.command == Command::check, line.inputs[index],
                                                               "Unhandled exception: aborting");
                }
            }
            return ExitStatus::unknownFailure;
        };
    };
    Run::runPool({.inputs = count, .threads = threads, .showProgress = showProgress, .filesWritten = &plan.filesWritten},
                 makeRunner, finish);
    if (line.command == Command::extract && count > 1 && std::any_of(pages.begin(), pages.end(), [](const PageCounts& page) {
            return page.written;
        })) {
        status = moreSerious(status, writeLinkingPage(plan, pages));
    }
    // An array whatever the number of inputs: a script reads one shape.
    if (collectJson) {
        // Every input gives a member; one that gave nothing (a build without
        // the JSON library) is left out rather than break the array.
        std::string array = "[";
        const char* separator = "\n";
        for (const std::string& document : jsonDocuments) {
            if (!document.empty()) {
                array += separator + document;
                separator = ",\n";
            }
        }
        std::cout << array << "\n]\n";
    }
    return status;
}

ExitStatus runWords(std::span<const std::string_view> arguments, ModuleList (*buildModules)())
{
    if (isHelpWord(arguments[1])) {
        return runHelp(arguments);
    }

    const Command command = *commandNamed(arguments[1]);
    CommandLine line;
    if (const std::optional<std::string> refusal = readCommandWords(command, arguments.subspan(2), line)) {
        std::cerr << *refusal << '\n';
        return ExitStatus::refused;
    }
    if (line.help) {
        std::cout << commandHelp(command);
        return ExitStatus::done;
    }
    if (isRebuildCommand(command)) {
        return runRebuildCommand({command, line.inputs, line.rebuiltFile, line.dryRun, line.quiet, line.json});
    }

    if (System::expandsPatterns()) {
        line.inputs = expandedInputs(line.inputs);
    }
    PictureMemory pictures(line.memoryBytes, line.memoryText);
    RunPlan plan;
    plan.pictures = &pictures;
    plan.line = &line;
    plan.buildModules = buildModules;
    plan.several = line.inputs.size() > 1;
    const OptionRefusal refusal = applyOptions(line.late, Form::commands, line);
    plan.limits = line.limits;
    if (refusal.refuses()) {
        std::cerr << refusal.line << '\n';
        return ExitStatus::refused;
    }

    std::vector<std::string> notices;
    std::string changedDirectory;
    if (System::dosPaths() && command == Command::extract && !line.directory.empty()) {
        std::string directory = windowsFolderNames(line.directory, &changedDirectory);
        if (!changedDirectory.empty()) {
            notices.push_back("folder " + shownPath(systemFolder(directory)) + " (a folder cannot be named \"" +
                              shownText(changedDirectory) + "\" on Windows)");
        }
        line.directory = std::move(directory);
    }
    std::vector<std::string> folders;
    // Only an input that is opened is written: a pattern left unmatched is not.
    std::vector<bool> writes;
    for (const std::string& input : line.inputs) {
        std::string changed;
        folders.push_back(systemFolder(inputFolder(line.directory, input, &changed)));
        writes.push_back(!(System::expandsPatterns() && hasWildcards(input)));
        if (!changed.empty() && command == Command::extract) {
            notices.push_back(shownPath(input) + ": folder " + shownPath(folders.back()) +
                              " (a folder cannot be named \"" + shownText(changed) + "\" on Windows)");
        }
    }
    if (command == Command::extract) {
        if (const auto shared = firstSharedFolder(folders, writes)) {
            std::cerr << "inputs " << shownPath(line.inputs[shared->first]) << " and "
                      << shownPath(line.inputs[shared->second]) << " would share the folder "
                      << shownPath(folders[shared->first]) << '\n';
            return ExitStatus::refused;
        }
    }
    for (const std::string& notice : notices) {
        std::cerr << notice << '\n';
    }
    return runInputs(plan, folders);
}

} // namespace

ExitStatus runCommandWords(std::span<const std::string_view> arguments, ModuleList (*buildModules)())
{
    WatchedOutput output;
    const ExitStatus status = runWords(arguments, buildModules);
    // A reader that has what it wanted and went away ("| head -1") is no
    // failure; a disk that took no more is.
    if (const int error = output.failure(); error != 0 && error != EPIPE) {
        std::cerr << "cannot write standard output: " << std::strerror(error) << '\n';
        return moreSerious(status, ExitStatus::failed);
    }
    return status;
}

} // namespace RipUtil
