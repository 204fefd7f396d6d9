#include "frame/Commands.h"

#include "files/FilePath.h"
#include "files/Folders.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/System.h"
#include "frame/Exceptions.h"
#include "frame/InputNames.h"
#include "frame/OutputNames.h"
#include "frame/PrintableText.h"
#include "frame/RipLog.h"
#include "frame/RipSettings.h"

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
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace RipUtil {

namespace {

// Both the lookup in commandNamed and the spelling hint of "help" walk this table, so a new
// command must be added here to be found.
constexpr Command allCommands[] = {Command::extract, Command::list, Command::check};
constexpr std::string_view helpWord = "help";

// What the old form's value options would be told: a name of the command
// words taken as a value is a value forgotten.
bool isOptionName(std::string_view argument)
{
    if (findCommandOption(argument) != nullptr) {
        return true;
    }
    // This test matches exactly a dash and one known letter; a longer bundle such as "-qk" does
    // not match it.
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

std::string badValue(const OptionSpec& option, std::string_view value)
{
    return "bad value for " + std::string(option.commandName) + ": " + std::string(value);
}

// A real number written whole: digits with an optional fraction, nothing after.
std::optional<double> secondsValue(std::string_view text)
{
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    // strtod alone would also take signs, exponents, hexadecimal, "inf", "nan" and leading blanks;
    // the character filter keeps them out.
    if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // "1.2.3" stops after "1.2" and "." converts nothing, so in both cases `end` falls short of
    // the text's end. A digit run too large for a double becomes infinity and is refused too.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Takes one option with its value (nothing for a flag) into `line`; returns
// the refusal of a bad value.
std::optional<std::string> takeOption(const OptionSpec& option, std::optional<std::string_view> value, int32_t at,
                                      CommandLine& line)
{
    switch (option.id) {
    case OptionId::directory:
        line.directory = std::string(*value);
        return std::nullopt;
    case OptionId::keepExisting:
        line.keepExisting = true;
        return std::nullopt;
    case OptionId::quiet:
        line.quiet = true;
        return std::nullopt;
    case OptionId::verbose:
        line.verbose = true;
        return std::nullopt;
    case OptionId::json:
        line.json = true;
        return std::nullopt;
    case OptionId::help:
        line.help = true;
        return std::nullopt;
    // Zero is refused because line.jobs == 0 means that no number was given, which runInputs
    // answers with the machine's own thread count.
    case OptionId::jobs: {
        const std::optional<uint64_t> jobs = countValue(*value);
        if (!jobs || *jobs == 0) {
            return badValue(option, *value);
        }
        line.jobs = *jobs;
        return std::nullopt;
    }
    // The number is only checked here; the text goes into line.uses, and InputRun::run converts it
    // again and dereferences the result without a test, relying on this check.
    case OptionId::loopFadeLen:
    case OptionId::loopFadeSil:
        if (!secondsValue(*value)) {
            return badValue(option, *value);
        }
        break;
    default:
        break;
    }
    // Uses keep their command-line order. `value` is a view into the arguments, so these must
    // outlive the CommandLine.
    line.uses.push_back({&option, at, value});
    return std::nullopt;
}

std::string usageLine(Command command)
{
    return "usage: tarnex " + std::string(commandWord(command)) + " [OPTIONS] FILE...";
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

// Of two statuses of inputs, the more serious.
int moreSerious(int a, int b)
{
    // From most to least serious: the first entry that either status equals wins, so 7 and 4 give
    // 4 although 7 is the larger number.
    constexpr int order[] = {3, 4, 6, 7};
    for (const int status : order) {
        if (a == status || b == status) {
            return status;
        }
    }
    // Neither status is in the table, as with 0 and 2, which give 2.
    return std::max(a, b);
}

// The system's reason why an input could not be opened: the one place that
// turns it into words, until the file layer tells it itself.
std::string openFailureReason(const std::string& path, int error)
{
    std::error_code code;
    // The path itself is asked before `error` is believed: on POSIX a folder can be opened for
    // reading without an error, so errno may then hold nothing about it.
    const std::filesystem::file_status status = std::filesystem::status(filePath(path), code);
    if (status.type() == std::filesystem::file_type::not_found) {
        error = ENOENT;
    } else if (status.type() == std::filesystem::file_type::directory) {
        error = EISDIR;
    }
    return error != 0 ? std::strerror(error) : "cannot be read";
}

// Everything one input's run needs that is the same for all inputs.
struct RunPlan {
    // Not owned: the CommandLine is a local of runCommandWords and outlives the run.
    const CommandLine* line = nullptr;
    RunLimits limits;
    // Called once by each worker, so that no two threads share a module.
    ModuleList (*buildModules)() = nullptr;
    // True with more than one input: messages and listing lines then start with the input they
    // belong to.
    bool several = false;
    // Files completed by every input's run so far, for the progress line.
    mutable std::atomic<uint64_t> filesWritten{0};
};

// One input's run of a command. Lines for standard output go to `out`, the
// others to `err`; returns the input's status.
class InputRun {
public:
    // Keeps references to the plan, the path, the folder and both streams, so all of them must
    // outlive the run.
    InputRun(const RunPlan& plan, const std::string& path, const std::string& folder, std::ostream& out,
             std::ostream& err, PageCounts* page)
        : plan_(plan), line_(*plan.line), path_(path), shown_(printablePath(path)), folder_(folder), out_(out),
          err_(err), page_(page)
    {
    }

    int run(ModuleList& modules);

private:
    int runRecognised(RipModule& module, RipInput& input, RipSettings& settings, ModuleContext& context);
    std::string prefix() const { return plan_.several ? shown_ + ": " : std::string(); }

    const RunPlan& plan_;
    const CommandLine& line_;
    const std::string& path_;
    // The path as messages quote it.
    const std::string shown_;
    const std::string& folder_;
    std::ostream& out_;
    std::ostream& err_;
    // Null when a lone input writes straight to the console; otherwise this input's own slot in
    // the pages of runInputs.
    PageCounts* page_;
};

int InputRun::run(ModuleList& modules)
{
    const auto start = std::chrono::steady_clock::now();
    RipSettings settings;
    settings.commandOptions = line_.uses;
    for (const OptionUse& use : line_.uses) {
        if (use.option->id == OptionId::loopFadeLen) {
            settings.loopFadeLen = *secondsValue(*use.value);
        } else if (use.option->id == OptionId::loopFadeSil) {
            settings.loopFadeSil = *secondsValue(*use.value);
        }
    }
    const std::string standardInput = path_ == "-" ? System::standardInputName() : std::string();
    const std::string inputPath = standardInput.empty() ? path_ : standardInput;

    if (System::expandsPatterns() && hasWildcards(path_)) {
        err_ << "cannot open " << shown_ << ": no file matches the pattern\n";
        return 4;
    }
    std::optional<RipInput> input;
    try {
        input.emplace(inputPath);
    } catch (const FileOpenException&) {
        const int error = errno;
        err_ << "cannot open " << shown_ << ": " << openFailureReason(inputPath, error) << '\n';
        return 4;
    }

    const bool extracting = line_.command == Command::extract;
    Outputs outputs(inputPath, plan_.limits.outputBytes, plan_.limits.outputText);
    outputs.keepExisting(line_.keepExisting);
    outputs.onWritten([this](const std::string& name, uint64_t) {
        ++plan_.filesWritten;
        if (line_.verbose) {
            out_ << name << '\n' << std::flush;
        }
    });
    const RipLog::ConsoleSink sink(err_);
    RipLog::beginRun(plan_.limits.messages, prefix());
    struct EndRun {
        ~EndRun() { RipLog::endRun(); }
    } endRun;

    ModuleContext context;
    context.outputs = &outputs;
    context.reportDamage = true;
    // A page of objects is the folder's own index.
    context.pageName = folder_ + System::folderSeparator() + "index.html";
    context.page = page_;
    RunTally tally;
    context.tally = &tally;

    RipModule* recognised = nullptr;
    for (const auto& module : modules) {
        if (module->recognise(*input, settings, context)) {
            recognised = module.get();
            break;
        }
        input->reopen();
    }
    if (recognised == nullptr) {
        for (const auto& module : modules) {
            if (const std::string note = module->nearMiss(); !note.empty()) {
                // A file cut short is what a check is for: it tells what each object lost.
                if (line_.command == Command::check) {
                    recognised = module.get();
                    break;
                }
                err_ << prefix() << note << '\n';
                // Reading it harms nothing: the listing marks what each object lost.
                if (line_.command == Command::list) {
                    recognised = module.get();
                    context.inputDamaged = true;
                    input->reopen();
                    break;
                }
                return 7;
            }
        }
    }
    if (recognised == nullptr) {
        err_ << shown_ << ": not a script file\n";
        return 4;
    }
    if (line_.command == Command::check) {
        try {
            return recognised->check(*input, settings, context, out_, line_.json ? ListForm::json : ListForm::lines,
                                     line_.json ? path_ : shown_)
                       ? 0
                       : 7;
        } catch (const std::exception& failure) {
            err_ << prefix() << "Error: " << failure.what() << '\n';
            return 3;
        }
    }

    int status = 0;
    try {
        status = runRecognised(*recognised, *input, settings, context);
    } catch (const std::exception& failure) {
        RipLog::reportHeldBack();
        err_ << prefix() << "Error: " << failure.what() << '\n';
        status = 3;
    }
    RipLog::close();

    if (status == 0) {
        if (RipLog::unwrittenCount() > 0) {
            status = 6;
        } else if (context.inputDamaged || RipLog::messageCount() > RipLog::unwrittenCount()) {
            status = 7;
        }
    }
    if (extracting && !line_.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char time[32];
        std::snprintf(time, sizeof time, "%.2f s", seconds);
        err_ << shown_ << ": " << outputs.filesWritten() << " files (" << sizeText(outputs.bytesWritten()) << ") in "
             << printablePath(folder_) << System::folderSeparator() << ", " << tally.objectsWritten << " objects written, " << tally.skipped << " skipped, "
             << tally.failed << " failed, " << RipLog::messageCount() << " messages, " << time << '\n';
    }
    return status;
}

int InputRun::runRecognised(RipModule& module, RipInput& input, RipSettings& settings, ModuleContext& context)
{
    switch (line_.command) {
    case Command::extract: {
        if (const std::optional<std::string> failed = makeFolders(folder_)) {
            err_ << prefix() << "cannot create " << printablePath(folder_) << ": " << *failed << '\n';
            return 3;
        }
        module.rip(input, folder_ + System::folderSeparator() + inputStem(path_), settings, context);
        break;
    }
    case Command::list:
        module.list(input, inputStem(path_), settings, context, out_, line_.json ? ListForm::json : ListForm::lines,
                    plan_.several ? shown_ + "\t" : std::string());
        break;
    case Command::check:
        break;
    }
    RipLog::reportHeldBack();
    return 0;
}

// `folder` with each of its components after its root named as Windows can
// hold it; the first component changed goes to `changedName`.
std::string windowsFolderNames(const std::string& folder, std::string* changedName)
{
    const size_t root = pathRootLength(folder);
    std::string held = folder.substr(0, root);
    for (size_t at = root; at < folder.size();) {
        const size_t end = std::min(folder.find_first_of("/\\", at), folder.size());
        const std::string component = folder.substr(at, end - at);
        const std::string name = windowsFolderName(component);
        if (name != component && changedName != nullptr && changedName->empty()) {
            *changedName = component;
        }
        held += name + folder.substr(end, 1);
        at = end + 1;
    }
    return held;
}

// Each input's folder in the form the system's paths are written in, as
// extract makes it and the messages print it.
std::string systemFolder(std::string folder)
{
    std::replace(folder.begin(), folder.end(), '/', System::folderSeparator());
    return folder;
}

// What an input's folder is told apart by, as the file system tells names
// apart: "Scripts/./INTRO" is "Scripts/INTRO", and on Windows "out/X" is "OUT\x".
std::string folderKey(const std::string& folder)
{
    return System::comparedName(pathText(filePath(folder).lexically_normal()));
}

// The first two inputs, in the order of the command line, whose folders are
// one, or nothing. One pass over a table of the folders, so that thousands
// of inputs cost no more each than a few.
std::optional<std::pair<size_t, size_t>> firstSharedFolder(const std::vector<std::string>& folders,
                                                            const std::vector<bool>& writes)
{
    std::unordered_map<std::string, std::pair<size_t, size_t>> seen;
    seen.reserve(folders.size());
    constexpr size_t none = SIZE_MAX;
    std::optional<std::pair<size_t, size_t>> first;
    for (size_t index = 0; index < folders.size(); ++index) {
        if (!writes[index]) {
            continue;
        }
        auto [entry, added] = seen.try_emplace(folderKey(folders[index]), index, none);
        if (!added && entry->second.second == none) {
            entry->second.second = index;
            // The earliest input with a partner comes first, with its first partner.
            if (!first || entry->second.first < first->first) {
                first = entry->second;
            }
        }
    }
    return first;
}

// The inputs with every pattern among them expanded, where the shells leave
// that to the program; a pattern that matches nothing stays, to be told.
std::vector<std::string> expandedInputs(const std::vector<std::string>& inputs)
{
    std::vector<std::string> expanded;
    for (const std::string& input : inputs) {
        std::vector<std::string> matches = input != "-" && hasWildcards(input) ? filesMatching(input)
                                                                                : std::vector<std::string>();
        if (matches.empty()) {
            expanded.push_back(input);
        } else {
            expanded.insert(expanded.end(), matches.begin(), matches.end());
        }
    }
    return expanded;
}

// The blocks of the inputs, printed whole and in command-line order as the
// runs on several threads complete them.
struct HeldBlocks {
    // One worker fills the streams without the lock; the main thread reads them only after it has
    // seen `done` under the mutex.
    struct Block {
        std::ostringstream out;
        std::ostringstream err;
        int status = 0;
        bool done = false;
    };
    // Gets its full size before a thread starts and keeps it, so the references that workers hold
    // to their blocks stay valid.
    std::vector<Block> blocks;
    // Guards `status` and `done` of all blocks.
    std::mutex mutex;
    std::condition_variable completed;
};

// With several inputs, their pages of objects are linked from DIR/index.html.
// `name` inside `directory` (the current folder when empty), one separator between.
std::string underDirectory(const std::string& directory, const std::string& name)
{
    if (directory.empty()) {
        return name;
    }
    // "out" and "out/" both lead to "out/index.html".
    return directory + (directory.back() == '/' || directory.back() == '\\' ? "" : "/") + name;
}

int writeLinkingPage(const RunPlan& plan, const std::vector<PageCounts>& pages)
{
    const CommandLine& line = *plan.line;
    std::vector<LinkedPage> linked;
    for (size_t index = 0; index < pages.size(); ++index) {
        linked.push_back({inputFolder({}, line.inputs[index]) + "/index.html", line.inputs[index], pages[index]});
    }
    const std::string name = systemFolder(underDirectory(line.directory, "index.html"));
    Outputs outputs({}, plan.limits.outputBytes, plan.limits.outputText);
    outputs.keepExisting(line.keepExisting);
    const ModuleList modules = plan.buildModules();
    if (modules.empty() || modules.front()->writeLinkingPage(outputs, name, linked)) {
        return 0;
    }
    const std::optional<Outputs::Unwritten> unwritten = outputs.unwrittenOf(name);
    if (unwritten && unwritten->kept) {
        if (!line.quiet) {
            std::cerr << "kept existing " << printablePath(name) << '\n';
        }
        return 0;
    }
    std::cerr << Outputs::failureLine(unwritten.value_or(Outputs::Unwritten{}), printablePath(name)) << '\n';
    return 6;
}

// Runs the inputs and returns the most serious status. `folders` runs parallel to line.inputs: the
// same index means the same input.
int runInputs(const RunPlan& plan, const std::vector<std::string>& folders)
{
    const CommandLine& line = *plan.line;
    const size_t count = line.inputs.size();
    std::vector<std::string> jsonDocuments;
    const bool collectJson = line.json;
    int status = 0;

    // Called only by the main thread, in command-line order, so neither `status` nor the console
    // needs a lock. JSON documents are collected for the end, while messages are printed at once.
    const auto finish = [&](size_t index, const std::string& out, const std::string& err, int inputStatus) {
        if (collectJson) {
            std::string document = out;
            // The line ends go, so that a comma can follow the document directly in the array.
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

    // Eight jobs for three inputs give three threads. hardware_concurrency may return 0 when it
    // cannot tell, hence the lower bound of one.
    size_t threads = line.jobs != 0 ? static_cast<size_t>(std::min<uint64_t>(line.jobs, count))
                                    : std::max<size_t>(1, std::thread::hardware_concurrency());
    threads = std::min(threads, count);
    // Listing and checking take the inputs one after another, whatever number of jobs was asked
    // for.
    if (line.command != Command::extract) {
        threads = 1;
    }

    // Column heads help a person reading a terminal; a script reading the
    // lines would have to skip them.
    if (line.command == Command::list && !collectJson && System::isTerminal(System::StandardStream::output)) {
        std::cout << (plan.several ? "INPUT\t" : "") << "ID\tKIND\tCHUNKS\tBYTES\tFILE\tNAME\n";
    }
    // Progress only where a person watches: then even one input runs on a
    // thread of its own, its lines held, so that the main thread can redraw
    // the progress line without ever writing into the middle of one.
    const bool showProgress = line.command == Command::extract && !line.verbose &&
                              System::isTerminal(System::StandardStream::error);
    if (count == 1 && !collectJson && !showProgress) {
        // One input: its lines reach the console as they come.
        ModuleList modules = plan.buildModules();
        InputRun run(plan, line.inputs[0], folders[0], std::cout, std::cerr, nullptr);
        return moreSerious(0, run.run(modules));
    }

    HeldBlocks held;
    held.blocks = std::vector<HeldBlocks::Block>(count);
    std::vector<PageCounts> pages(count);
    std::atomic<size_t> next{0};
    // The body of each worker, also run on the main thread when no other is needed. It takes
    // inputs until none are left.
    const auto work = [&] {
        ModuleList modules = plan.buildModules();
        // The atomic counter hands every index to exactly one worker. With three inputs and two
        // workers, the values 3 and 4 are drawn last and end the loops.
        for (size_t index = next++; index < count; index = next++) {
            HeldBlocks::Block& block = held.blocks[index];
            InputRun run(plan, line.inputs[index], folders[index], block.out, block.err, &pages[index]);
            // Stays 2 when the run throws, which is caught here because an exception leaving a
            // thread would end the whole process.
            int inputStatus = 2;
            try {
                inputStatus = run.run(modules);
            } catch (...) {
                block.err << "Unhandled exception: aborting\n";
            }
            // `done` is set under the mutex after the last write to the block, so the main thread
            // can neither miss the wake-up nor see an unfinished text.
            const std::lock_guard<std::mutex> lock(held.mutex);
            block.status = inputStatus;
            block.done = true;
            held.completed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    // Without threads, work() finishes every block before the printing loop starts, and the loop
    // then never waits.
    if (threads > 1 || showProgress) {
        for (size_t t = 0; t < threads; ++t) {
            workers.emplace_back(work);
        }
    } else {
        work();
    }

    const auto start = std::chrono::steady_clock::now();
    // Length of the progress line on the terminal, 0 when none is shown.
    size_t progressShown = 0;
    for (size_t index = 0; index < count; ++index) {
        HeldBlocks::Block& block = held.blocks[index];
        {
            std::unique_lock<std::mutex> lock(held.mutex);
            // Tested again after each wake-up, because another input's completion, the 200 ms
            // limit or a spurious wake-up may have caused it. The limit keeps the progress line
            // moving while no input completes.
            while (!block.done) {
                held.completed.wait_for(lock, std::chrono::milliseconds(200));
                // Nothing is shown in the first second, so short runs print no progress. The count
                // below reads the `done` flags under the lock that wait_for has taken back.
                if (showProgress && !block.done && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
                    const auto done = static_cast<size_t>(std::count_if(
                        held.blocks.begin(), held.blocks.end(), [](const HeldBlocks::Block& b) { return b.done; }));
                    const std::string progress = std::to_string(done) + " of " + std::to_string(count) +
                                                 " inputs done, " + std::to_string(plan.filesWritten.load()) +
                                                 " files written";
                    // Blanks over what a longer line before left.
                    std::cerr << '\r' << progress << std::string(progressShown > progress.size() ? progressShown - progress.size() : 0, ' ')
                              << std::flush;
                    // The padding still occupies the longer length, so the larger of the two is
                    // what has to be blanked later.
                    progressShown = std::max(progressShown, progress.size());
                }
            }
        }
        if (progressShown > 0) {
            // Cleared before a block, so no line ever starts after it.
            std::cerr << '\r' << std::string(progressShown, ' ') << '\r' << std::flush;
            progressShown = 0;
        }
        finish(index, block.out.str(), block.err.str(), block.status);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Comes after the joins, when no worker can still change `pages`. The linking page is written
    // only for several inputs of which at least one has a page.
    if (line.command == Command::extract && count > 1 && std::any_of(pages.begin(), pages.end(), [](const PageCounts& page) {
            return page.written;
        })) {
        status = moreSerious(status, writeLinkingPage(plan, pages));
    }
    // Only a listing is left bare: a check of one input still prints an array with one entry.
    if (collectJson && line.command == Command::list && count == 1) {
        // One input's listing is its document alone.
        std::cout << jsonDocuments.front() << '\n';
    } else if (collectJson) {
        std::string array = "[\n";
        for (size_t d = 0; d < jsonDocuments.size(); ++d) {
            array += jsonDocuments[d] + (d + 1 < jsonDocuments.size() ? ",\n" : "\n");
        }
        std::cout << array << "]\n";
    }
    return status;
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

// Fills `line` from the arguments after the command word. Returns the text of the first refusal,
// with `line` filled up to that point, or nothing when all were accepted.
std::optional<std::string> readCommandWords(Command command, std::span<const std::string_view> arguments,
                                            CommandLine& line)
{
    line.command = command;
    bool optionsEnded = false;
    const auto count = static_cast<int32_t>(arguments.size());
    for (int32_t at = 0; at < count; ++at) {
        const std::string_view argument = arguments[static_cast<size_t>(at)];
        // A lone "-" is standard input and not an option; after "--" even "-x.si" is an input.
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
            // Advancing `at` also keeps the outer loop from reading the value again as an input.
            return arguments[static_cast<size_t>(++at)];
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
            // Without "=" `equals` is npos, and the substr then takes the whole argument as the
            // name.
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
                // A value after "=" is taken as it stands, even empty or looking like an option;
                // only a separate argument is tested against the option names.
                value = equals != std::string_view::npos ? argument.substr(equals + 1) : nextValue();
                if (!value) {
                    return "missing value for " + std::string(option->commandName);
                }
            }
            if (auto refusal = takeOption(*option, value, at, line)) {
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
            if (auto refusal = applies(*option)) {
                return refusal;
            }
            std::optional<std::string_view> value;
            if (option->value != OptionValue::none) {
                // In "-vj2" the rest after "j" is its value "2"; when nothing follows the letter,
                // the next argument is taken.
                value = letter + 1 < argument.size() ? argument.substr(letter + 1) : nextValue();
                if (!value) {
                    return "missing value for " + std::string(option->commandName);
                }
                // The value used up the rest of the bundle, so the letter loop ends here.
                letter = argument.size();
            }
            if (auto refusal = takeOption(*option, value, at, line)) {
                return refusal;
            }
        }
    }
    // Asking for help needs no input, but a bad option before or after it has already been
    // refused.
    if (line.inputs.empty() && !line.help) {
        return "no input file; " + usageLine(command);
    }
    return std::nullopt;
}

std::string commandsOverview()
{
    std::string text = "usage: tarnex COMMAND [OPTIONS] FILE...\n"
                       "\n"
                       "Commands:\n";
    text += formatOptionHelp(std::vector<OptionHelp>{
        {"extract", {"Write every object of each FILE as files,", "each FILE into a folder of its own"}},
        {"list", {"Print the objects of each FILE, one a line"}},
        {"check", {"Read each FILE whole and tell what is wrong"}},
        {"help [COMMAND]", {"Show this text, or a command's options"}},
    });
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
    text += statusesHelp();
    return text;
}

std::string inputStem(const std::string& path)
{
    if (path == "-") {
        return "stdin";
    }
    std::string name = outputBaseName(path);
    const size_t dot = name.rfind('.');
    // A dot at the front is part of the name: ".intro" stays whole, while "a.b.si" loses only its
    // last part and gives "a.b".
    if (dot != std::string::npos && dot != 0) {
        name.resize(dot);
    }
    return name;
}

std::string inputFolder(const std::string& directory, const std::string& path, std::string* changedName)
{
    std::string folder = inputStem(path);
    if (path != "-") {
        // "Scripts/./Act1/INTRO.SI" and "Scripts/Act1/INTRO.SI" are one input;
        // "../INTRO.SI" or "/data/INTRO.SI" would lead the folder out of DIR.
        const std::filesystem::path normal = filePath(path).lexically_normal();
        const bool inside = !normal.has_root_name() && !normal.has_root_directory() && normal.has_filename() &&
                            *normal.begin() != std::filesystem::path("..");
        if (inside && normal.has_parent_path()) {
            folder = pathText(normal.parent_path() / filePath(folder));
            std::replace(folder.begin(), folder.end(), '\\', '/');
        }
    }
    if (System::dosPaths()) {
        folder = windowsFolderNames(folder, changedName);
    }
    return underDirectory(directory, folder);
}

std::string sizeText(uint64_t bytes)
{
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    constexpr const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    // Stops at the last unit: 1536 bytes give "1.5 KB", and 2^41 bytes give "2048.0 GB".
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

int runCommandWords(std::span<const std::string_view> arguments, ModuleList (*buildModules)())
{
    if (isHelpWord(arguments[1])) {
        if (arguments.size() == 2) {
            std::cout << commandsOverview();
            return 0;
        }
        const std::optional<Command> command = commandNamed(arguments[2]);
        if (!command || arguments.size() > 3) {
            const std::string_view asked = arguments[command ? 3 : 2];
            std::string line = "unknown command " + std::string(asked);
            std::vector<std::string_view> words;
            for (const Command candidate : allCommands) {
                words.push_back(commandWord(candidate));
            }
            const std::string_view nearest = nearestOf(asked, words);
            if (!nearest.empty()) {
                line += "; did you mean " + std::string(nearest) + "?";
            }
            std::cerr << line << '\n';
            return 1;
        }
        std::cout << commandHelp(*command);
        return 0;
    }

    const Command command = *commandNamed(arguments[1]);
    CommandLine line;
    if (const std::optional<std::string> refusal = readCommandWords(command, arguments.subspan(2), line)) {
        std::cerr << *refusal << '\n';
        return 1;
    }
    if (line.help) {
        std::cout << commandHelp(command);
        return 0;
    }

    if (System::expandsPatterns()) {
        line.inputs = expandedInputs(line.inputs);
    }
    RunPlan plan;
    plan.line = &line;
    plan.buildModules = buildModules;
    plan.several = line.inputs.size() > 1;
    OptionRefusal refusal = readRunLimits(line.uses, plan.limits);
    {
        RipSettings settings;
        settings.commandOptions = line.uses;
        for (const auto& module : buildModules()) {
            refusal = firstRefusal(std::move(refusal), module->checkOptions(settings));
        }
    }
    if (refusal.refuses()) {
        std::cerr << refusal.line << '\n';
        return 1;
    }

    std::vector<std::string> notices;
    std::string changedDirectory;
    if (System::dosPaths() && command == Command::extract && !line.directory.empty()) {
        std::string directory = windowsFolderNames(line.directory, &changedDirectory);
        if (!changedDirectory.empty()) {
            notices.push_back("folder " + printablePath(systemFolder(directory)) + " (a folder cannot be named \"" +
                              printableText(changedDirectory) + "\" on Windows)");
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
            notices.push_back(printablePath(input) + ": folder " + printablePath(folders.back()) +
                              " (a folder cannot be named \"" + printableText(changed) + "\" on Windows)");
        }
    }
    if (command == Command::extract) {
        if (const auto shared = firstSharedFolder(folders, writes)) {
            std::cerr << "inputs " << printablePath(line.inputs[shared->first]) << " and "
                      << printablePath(line.inputs[shared->second]) << " would share the folder "
                      << printablePath(folders[shared->first]) << '\n';
            return 1;
        }
    }
    for (const std::string& notice : notices) {
        std::cerr << notice << '\n';
    }
    return runInputs(plan, folders);
}

} // namespace RipUtil
