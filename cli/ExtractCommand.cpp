#include "cli/CommandRun.h"

#include "cli/FolderNames.h"
#include "cli/InputFolders.h"
#include "files/Folders.h"
#include "files/System.h"
#include "files/UnfinishedNames.h"
#include "run/Summary.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <system_error>

namespace RipUtil {

namespace {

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

} // namespace

void removeLeftovers(const std::string& folder, bool verbose, const std::string& prefix, std::ostream& err)
{
    for (const std::string& removed : UnfinishedNames::removeAbandoned(folder)) {
        if (verbose) {
            err << prefix << "removed unfinished " << shownPath(removed) << '\n';
        }
    }
}

bool CommandInput::extract(RipModule& module, RipInput& input, RunContext& context)
{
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
        return false;
    }
    removeLeftovers(folder_, line_.verbose, prefix(), err_);
    module.rip(input, folder_ + System::folderSeparator() + inputStem(path_), line_, context);
    return true;
}

void CommandInput::removeEarlierLog(const std::string& logName, const Outputs& outputs)
{
    // The log of the folder belongs to the run that wrote the folder last:
    // one that had nothing to say takes away what an earlier run said. Not
    // where this run was told to leave logs or existing files alone.
    const bool leftAlone = line_.keepExisting || !line_.log;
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

void CommandInput::tellExtracted(const Outputs& outputs, const RunTally& tally, const RipLog& log,
                                 std::chrono::steady_clock::time_point start)
{
    if (line_.quiet) {
        return;
    }
    const AnimationOptions spelt{optionOf(OptionId::gif).commandName, optionOf(OptionId::partialFlc).commandName,
                                 optionOf(OptionId::partialPhoneme).commandName};
    if (const std::string note = skippedAnimationsNote(tally, spelt); !note.empty()) {
        err_ << prefix() << note << '\n';
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    err_ << summaryLine(shown_, outputs.filesWritten(), outputs.bytesWritten(),
                        shownPath(folder_) + System::folderSeparator(), tally, log.messageCount(), seconds)
         << '\n';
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

} // namespace RipUtil
