#include "cli/Commands.h"

#include "files/FilePath.h"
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
#include "files/RipLog.h"
#include "run/ExitStatus.h"
#include "run/RipSettings.h"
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
#include <filesystem>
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

std::string badValue(const OptionSpec& option, std::string_view value)
{
    return "bad value for " + std::string(option.commandName) + ": " + std::string(value);
}

// A real number written whole: digits with an optional fraction, nothing after.
std::optional<double> secondsValue(std::string_view text)
{
    const std::string copy(text);
    if (copy.empty() || copy.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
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
    case OptionId::outFile:
        line.output = std::string(*value);
        return std::nullopt;
    case OptionId::dryRun:
        line.dryRun = true;
        return std::nullopt;
    case OptionId::jobs: {
        const std::optional<uint64_t> jobs = countValue(*value);
        if (!jobs || *jobs == 0) {
            return badValue(option, *value);
        }
        line.jobs = *jobs;
        return std::nullopt;
    }
    case OptionId::maxMemory: {
        const std::optional<uint64_t> bytes = sizeValue(*value);
        if (!bytes) {
            return badValue(option, *value);
        }
        line.memoryBytes = *bytes;
        line.memoryText = std::string(*value);
        return std::nullopt;
    }
    case OptionId::loopFadeLen:
    case OptionId::loopFadeSil:
        if (!secondsValue(*value)) {
            return badValue(option, *value);
        }
        break;
    default:
        break;
    }
    line.uses.push_back({&option, at, value});
    return std::nullopt;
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

// `name` inside `directory` (the current folder when empty), one separator between.
std::string underDirectory(const std::string& directory, const std::string& name);

// The input's stem as its path spells it, and whether an extension was taken off.
struct SpeltStem {
    std::string name;
    bool extension = false;
};

SpeltStem speltStem(const std::string& path)
{
    std::string name = outputBaseName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
        name.resize(dot);
        return {name, true};
    }
    return {name, false};
}

std::string asSpelt(std::string_view name)
{
    return std::string(name);
}

// The folder of the input `path` under DIR, "/" between its components, each
// made from its spelling by `component`.
std::string relativeFolder(const std::string& path, std::string (*component)(std::string_view))
{
    if (path == "-") {
        return "stdin";
    }
    const SpeltStem stem = speltStem(path);
    // An input without an extension would be its own folder.
    std::string folder = component(stem.name) + (stem.extension ? "" : ".d");
    // "Scripts/./Act1/INTRO.SI" and "Scripts/Act1/INTRO.SI" are one input;
    // "../INTRO.SI" or "/data/INTRO.SI" would lead the folder out of DIR.
    const std::filesystem::path normal = filePath(path).lexically_normal();
    const bool inside = !normal.has_root_name() && !normal.has_root_directory() && normal.has_filename() &&
                        *normal.begin() != std::filesystem::path("..");
    if (inside && normal.has_parent_path()) {
        std::string parents;
        for (const std::filesystem::path& part : normal.parent_path()) {
            parents += component(pathText(part)) + "/";
        }
        folder = parents + folder;
    }
    return folder;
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

// Makes DIR with its parents, then the folders of `relative` inside it one by
// one, each through the system's own calls (on Windows the full form of its
// name). DIR is the user's own, links and all; under it no symbolic link is
// followed, since one planted there would lead the files out of DIR. Returns
// the line that says why the folder could not be made, or nothing; the
// folders under DIR made before a refusal are removed again.
std::optional<std::string> makeInputFolder(const std::string& directory, const std::string& relative)
{
    const std::string folder = systemFolder(underDirectory(directory, relative));
    if (!directory.empty()) {
        if (const std::optional<std::string> failed = makeFolders(directory)) {
            return "cannot create " + shownPath(folder) + ": " + *failed;
        }
    }
    std::vector<std::string> made;
    const auto refused = [&](const std::string& reason) -> std::optional<std::string> {
        for (auto undone = made.rbegin(); undone != made.rend(); ++undone) {
            System::removeFolder(*undone);
        }
        return "cannot create " + shownPath(folder) + ": " + reason;
    };
    std::string reached = directory;
    for (size_t start = 0; start < relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        reached = underDirectory(reached, relative.substr(start, end - start));
        start = end + 1;
        const std::optional<System::FileStatus> found = System::statusOf(reached, System::Links::own);
        if (found && found->kind == System::FileKind::link) {
            return refused(shownPath(systemFolder(reached)) + " is a symbolic link, which is not followed");
        }
        if (found && found->kind == System::FileKind::folder) {
            continue;
        }
        if (found) {
            return refused(std::make_error_code(std::errc::not_a_directory).message());
        }
        switch (System::makeFolder(reached)) {
        case System::FolderMade::made:
            made.push_back(reached);
            break;
        case System::FolderMade::there:
            break;
        case System::FolderMade::failed:
            return refused(System::errorText());
        }
    }
    return std::nullopt;
}

// "2 animations skipped: --gif or --flc writes them": the animations the
// options left out and the options that write them; empty when none was.
std::string skippedAnimationsNote(const RunTally& tally)
{
    const uint64_t skipped = tally.flcSkipped + tally.phonemeSkipped;
    if (skipped == 0) {
        return {};
    }
    const std::string gif(optionOf(OptionId::gif).commandName);
    const std::string flc(optionOf(OptionId::partialFlc).commandName);
    const std::string phoneme(optionOf(OptionId::partialPhoneme).commandName);
    const std::string options = tally.phonemeSkipped == 0 ? gif + " or " + flc
                                : tally.flcSkipped == 0   ? gif + " or " + phoneme
                                                          : gif + ", or " + flc + " and " + phoneme + ",";
    return std::to_string(skipped) + (skipped == 1 ? " animation skipped: " : " animations skipped: ") + options +
           (skipped == 1 ? " writes it" : " writes them");
}

// What ended runs left under temporary names in `folder`, a folder the run
// writes into, is not wanted by anyone: it goes, each name said on `err`
// (after `prefix`) when `verbose`.
void removeLeftovers(const std::string& folder, bool verbose, const std::string& prefix, std::ostream& err)
{
    for (const std::string& removed : UnfinishedNames::removeAbandoned(folder)) {
        if (verbose) {
            err << prefix << "removed unfinished " << shownPath(removed) << '\n';
        }
    }
}

// Everything one input's run needs that is the same for all inputs.
struct RunPlan {
    const CommandLine* line = nullptr;
    RunLimits limits;
    ModuleList (*buildModules)() = nullptr;
    bool several = false;
    // The memory the inputs' pictures share.
    PictureMemory* pictures = nullptr;
    // Files completed by every input's run so far, for the progress line.
    mutable std::atomic<uint64_t> filesWritten{0};
    // Bytes of the output limit taken by every input's run: the limit is the whole run's.
    mutable std::atomic<uint64_t> outputUsed{0};
};

// One input's run of a command. Lines for standard output go to `out`, the
// others to `err`; returns the input's status.
class InputRun {
public:
    InputRun(const RunPlan& plan, const std::string& path, const std::string& folder, std::ostream& out,
             std::ostream& err, PageCounts* page)
        : plan_(plan), line_(*plan.line), path_(path), shown_(shownPath(path)), folder_(folder), out_(out),
          err_(err), page_(page)
    {
    }

    ExitStatus run(ModuleList& modules);

private:
    ExitStatus runRecognised(RipModule& module, RipInput& input, RipSettings& settings, ModuleContext& context,
                      std::ostream& out);
    // Removes the log an earlier run left at `logName`, which this run did
    // not write; never a name of the input.
    void removeEarlierLog(const std::string& logName, const Outputs& outputs);
    std::string prefix() const { return plan_.several ? shown_ + ": " : std::string(); }

    const RunPlan& plan_;
    const CommandLine& line_;
    const std::string& path_;
    // The path as messages quote it.
    const std::string shown_;
    const std::string& folder_;
    std::ostream& out_;
    std::ostream& err_;
    PageCounts* page_;
};

ExitStatus InputRun::run(ModuleList& modules)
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
    // A JSON document is printed only whole: an input that fails gives its
    // member with the error instead, so the array stays JSON whatever happens.
    std::ostringstream document;
    std::ostream& printed = line_.json ? document : out_;
    const auto failed = [&](ExitStatus status, const std::string& line) {
        err_ << line << '\n';
        if (line_.json && !modules.empty()) {
            out_ << modules.front()->failedInputJson(line_.command == Command::check, path_, line);
        }
        return status;
    };
    const auto printedWhole = [&](ExitStatus status) {
        if (line_.json) {
            out_ << document.str();
        }
        return status;
    };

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
        return failed(ExitStatus::notOpened, "cannot open " + shown_ + ": " + openFailureReason(inputPath, error));
    }

    const bool extracting = line_.command == Command::extract;
    Outputs outputs(inputPath, plan_.limits.outputBytes, plan_.limits.outputText);
    outputs.shareLimit(plan_.outputUsed);
    outputs.keepExisting(line_.keepExisting);
    outputs.wholeFilesOnly(true);
    outputs.sharePictureMemory(plan_.pictures);
    const std::string logName = folder_ + System::folderSeparator() + inputStem(path_) + "-log.txt";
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
    const RipLog::ConsoleSink sink(err_);
    // Every line of a check names its input; its JSON takes the lines bare.
    RipLog::beginRun(plan_.limits.messages, checking ? (line_.json ? std::string() : shown_ + ": ") : prefix());
    struct EndRun {
        ~EndRun() { RipLog::endRun(); }
    } endRun;

    ModuleContext context;
    context.outputs = &outputs;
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
    for (const auto& module : modules) {
        if (module->recognise(*input, settings, context)) {
            recognised = module.get();
            break;
        }
        input->reopen();
    }
    if (recognised == nullptr) {
        for (const auto& module : modules) {
            // A RIFF size that is not the file's (cut short, or bytes appended):
            // read as far as it goes, and the damage account tells what the
            // size costs.
            if (!module->nearMiss().empty()) {
                recognised = module.get();
                input->reopen();
                break;
            }
        }
    }
    if (recognised == nullptr) {
        return failed(ExitStatus::notOpened, shown_ + ": not a script file");
    }
    if (checking) {
        try {
            const bool whole = recognised->check(*input, settings, context, printed,
                                                 line_.json ? ListForm::json : ListForm::lines,
                                                 line_.json ? path_ : shown_);
            return printedWhole(whole ? ExitStatus::done : ExitStatus::damagedInput);
        } catch (const std::exception& failure) {
            // Like every line of a check, it names its input.
            return failed(ExitStatus::failed, shown_ + ": Error: " + failure.what());
        }
    }

    ExitStatus status = ExitStatus::done;
    bool threw = false;
    try {
        status = runRecognised(*recognised, *input, settings, context, printed);
    } catch (const std::exception& thrown) {
        RipLog::reportHeldBack();
        status = failed(ExitStatus::failed, prefix() + "Error: " + thrown.what());
        threw = true;
    }
    RipLog::close();
    if (!threw) {
        printedWhole(status);
    }
    if (extracting && !logWritten) {
        removeEarlierLog(logName, outputs);
    }

    if (RipLog::unwrittenCount() > 0) {
        status = moreSerious(status, ExitStatus::filesNotWritten);
    }
    // Objects of a type that is not extracted are told, but they are no damage.
    if (context.inputDamaged || RipLog::damageCount() > 0) {
        status = moreSerious(status, ExitStatus::damagedInput);
    }
    if (extracting && !line_.quiet) {
        if (const std::string note = skippedAnimationsNote(tally); !note.empty()) {
            err_ << prefix() << note << '\n';
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char time[32];
        std::snprintf(time, sizeof time, "%.2f s", seconds);
        err_ << shown_ << ": " << outputs.filesWritten() << " files (" << sizeText(outputs.bytesWritten()) << ") in "
             << shownPath(folder_) << System::folderSeparator() << ", " << tally.objectsWritten << " objects written, " << tally.skipped << " skipped, "
             << tally.failed << " failed, " << RipLog::messageCount() << " messages, " << time << '\n';
    }
    return status;
}

void InputRun::removeEarlierLog(const std::string& logName, const Outputs& outputs)
{
    // The log of the folder belongs to the run that wrote the folder last:
    // one that had nothing to say takes away what an earlier run said. Not
    // where this run was told to leave logs or existing files alone.
    const bool leftAlone = line_.keepExisting || std::any_of(line_.uses.begin(), line_.uses.end(), [](const OptionUse& use) {
                               return use.option->id == OptionId::noLog;
                           });
    const std::optional<System::FileStatus> found = System::statusOf(logName, System::Links::own);
    if (leftAlone || !found || found->kind != System::FileKind::regular || outputs.denotesInput(logName)) {
        return;
    }
    System::remove(logName);
    if (line_.verbose && !System::statusOf(logName, System::Links::own)) {
        // Standard output under -v holds the paths of the files written alone.
        err_ << prefix() << "removed " << shownPath(logName) << " (the log of an earlier run)\n";
    }
}

ExitStatus InputRun::runRecognised(RipModule& module, RipInput& input, RipSettings& settings, ModuleContext& context,
                            std::ostream& out)
{
    switch (line_.command) {
    case Command::extract: {
        std::string relative = relativeFolder(path_, folderNameFrom);
        if (const std::string spelt = relativeFolder(path_, asSpelt); spelt != relative) {
            err_ << shown_ << ": folder named " << shownPath(systemFolder(relative)) << " instead of \""
                 << shownPath(systemFolder(spelt)) << "\"\n";
        }
        if (System::dosPaths()) {
            // Said once for all inputs before the runs began.
            relative = windowsFolderNames(relative, nullptr);
        }
        if (const std::optional<std::string> refusal = makeInputFolder(line_.directory, relative)) {
            err_ << prefix() << *refusal << '\n';
            return ExitStatus::failed;
        }
        removeLeftovers(folder_, line_.verbose, prefix(), err_);
        module.rip(input, folder_ + System::folderSeparator() + inputStem(path_), settings, context);
        break;
    }
    case Command::list:
        // The file column shows the input's name as every line quotes it; the
        // JSON holds the names as extract writes them.
        module.list(input, line_.json ? inputStem(path_) : shownPath(inputStem(path_)), settings, context, out,
                    line_.json ? ListForm::json : ListForm::lines, plan_.several ? shown_ + "\t" : std::string());
        break;
    default:
        // check reads on; the rebuilding commands never reach an input's run.
        break;
    }
    RipLog::reportHeldBack();
    return ExitStatus::done;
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
    struct Block {
        std::ostringstream out;
        std::ostringstream err;
        ExitStatus status = ExitStatus::done;
        bool done = false;
    };
    std::vector<Block> blocks;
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
    return directory + (directory.back() == '/' || directory.back() == '\\' ? "" : "/") + name;
}

ExitStatus writeLinkingPage(const RunPlan& plan, const std::vector<PageCounts>& pages)
{
    const CommandLine& line = *plan.line;
    std::vector<LinkedPage> linked;
    for (size_t index = 0; index < pages.size(); ++index) {
        linked.push_back({inputFolder({}, line.inputs[index]) + "/index.html", line.inputs[index], pages[index]});
    }
    const std::string name = systemFolder(underDirectory(line.directory, "index.html"));
    removeLeftovers(line.directory, line.verbose, {}, std::cerr);
    Outputs outputs({}, plan.limits.outputBytes, plan.limits.outputText);
    outputs.shareLimit(plan.outputUsed);
    outputs.keepExisting(line.keepExisting);
    outputs.wholeFilesOnly(true);
    const ModuleList modules = plan.buildModules();
    if (modules.empty() || modules.front()->writeLinkingPage(outputs, name, linked)) {
        return ExitStatus::done;
    }
    const std::optional<Outputs::Unwritten> unwritten = outputs.unwrittenOf(name);
    if (unwritten && unwritten->kept) {
        if (!line.quiet) {
            std::cerr << "kept existing " << shownPath(name) << '\n';
        }
        return ExitStatus::done;
    }
    std::cerr << Outputs::failureLine(unwritten.value_or(Outputs::Unwritten{}), shownPath(name)) << '\n';
    return ExitStatus::filesNotWritten;
}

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

    // Column heads help a person reading a terminal; a script reading the
    // lines would have to skip them.
    if (line.command == Command::list && !collectJson && System::isTerminal(System::StandardStream::output)) {
        std::cout << (plan.several ? "INPUT\t" : "") << "ID\tKIND\tCHUNKS\tBYTES\tFILE\tMARK\tNAME\n";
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
        return run.run(modules);
    }

    HeldBlocks held;
    held.blocks = std::vector<HeldBlocks::Block>(count);
    std::vector<PageCounts> pages(count);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        ModuleList modules = plan.buildModules();
        for (size_t index = next++; index < count; index = next++) {
            HeldBlocks::Block& block = held.blocks[index];
            InputRun run(plan, line.inputs[index], folders[index], block.out, block.err, &pages[index]);
            ExitStatus inputStatus = ExitStatus::unknownFailure;
            try {
                inputStatus = run.run(modules);
            } catch (...) {
                block.err << "Unhandled exception: aborting\n";
                if (line.json && !modules.empty()) {
                    block.out.str({});
                    block.out << modules.front()->failedInputJson(line.command == Command::check,
                                                                  line.inputs[index],
                                                                  "Unhandled exception: aborting");
                }
            }
            const std::lock_guard<std::mutex> lock(held.mutex);
            block.status = inputStatus;
            block.done = true;
            held.completed.notify_all();
        }
    };

    std::vector<std::thread> workers;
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
            while (!block.done) {
                held.completed.wait_for(lock, std::chrono::milliseconds(200));
                if (showProgress && !block.done && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
                    const auto done = static_cast<size_t>(std::count_if(
                        held.blocks.begin(), held.blocks.end(), [](const HeldBlocks::Block& b) { return b.done; }));
                    const std::string progress = std::to_string(done) + " of " + std::to_string(count) +
                                                 " inputs done, " + std::to_string(plan.filesWritten.load()) +
                                                 " files written";
                    // Blanks over what a longer line before left.
                    std::cerr << '\r' << progress << std::string(progressShown > progress.size() ? progressShown - progress.size() : 0, ' ')
                              << std::flush;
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
            if (auto refusal = takeOption(*option, value, at, line)) {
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

std::string inputStem(const std::string& path)
{
    if (path == "-") {
        return "stdin";
    }
    return folderNameFrom(speltStem(path).name);
}

std::string inputFolder(const std::string& directory, const std::string& path, std::string* changedName)
{
    std::string folder = relativeFolder(path, folderNameFrom);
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
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

namespace {

ExitStatus runWords(std::span<const std::string_view> arguments, ModuleList (*buildModules)())
{
    if (isHelpWord(arguments[1])) {
        if (arguments.size() == 2) {
            std::cout << commandsOverview();
            return ExitStatus::done;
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
            return ExitStatus::refused;
        }
        std::cout << commandHelp(*command);
        return ExitStatus::done;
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
        return runRebuildCommand({command, line.inputs, line.output, line.dryRun, line.quiet, line.json});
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
