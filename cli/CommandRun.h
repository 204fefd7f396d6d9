#pragma once

// The run of the command words, shared by the files of the commands: each
// input's run, with each command's share in the command's own file.

#include "cli/Commands.h"
#include "files/Outputs.h"
#include "files/PictureMemory.h"
#include "files/PrintableText.h"
#include "files/RipInput.h"
#include "files/RipLog.h"
#include "run/ExitStatus.h"
#include "run/RipModule.h"
#include "run/RunContext.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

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
class CommandInput {
public:
    CommandInput(const RunPlan& plan, const std::string& path, const std::string& folder, std::ostream& out,
                 std::ostream& err, PageCounts* page)
        : plan_(plan), line_(*plan.line), path_(path), shown_(shownPath(path)), folder_(folder), out_(out),
          err_(err), page_(page)
    {
    }

    ExitStatus run(ModuleList& modules);

private:
    ExitStatus runRecognised(RipModule& module, RipInput& input, RunContext& context, std::ostream& out);
    // Says `line` on standard error and, for JSON, prints the input's member
    // that carries it, so the array stays JSON whatever happens.
    ExitStatus failed(const ModuleList& modules, ExitStatus status, const std::string& line);
    // Prints the JSON document held for the input, whole.
    ExitStatus printedWhole(ExitStatus status, const std::ostringstream& document);
    std::string prefix() const { return plan_.several ? shown_ + ": " : std::string(); }

    // extract (ExtractCommand.cpp): makes the input's folder and rips into
    // it; false when the folder could not be made, which is said.
    bool extract(RipModule& module, RipInput& input, RunContext& context);
    // Removes the log an earlier run left at `logName`, which this run did
    // not write; never a name of the input.
    void removeEarlierLog(const std::string& logName, const Outputs& outputs);
    // The animations left out and the summary line, unless -q.
    void tellExtracted(const Outputs& outputs, const RunTally& tally, const RipLog& log,
                       std::chrono::steady_clock::time_point start);
    // list (ListCommand.cpp).
    void list(RipModule& module, RipInput& input, RunContext& context, std::ostream& out);
    // check (CheckCommand.cpp): the input read whole, what was found printed.
    ExitStatus check(const ModuleList& modules, RipModule& module, RipInput& input, RunContext& context,
                     std::ostringstream& document);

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

// What ended runs left under temporary names in `folder`, a folder the run
// writes into, is not wanted by anyone: it goes, each name said on `err`
// (after `prefix`) when `verbose`.
void removeLeftovers(const std::string& folder, bool verbose, const std::string& prefix, std::ostream& err);

// With several inputs, their pages of objects are linked from DIR/index.html.
ExitStatus writeLinkingPage(const RunPlan& plan, const std::vector<PageCounts>& pages);

// list: the column heads, for a person reading a terminal.
void printListHeads(const RunPlan& plan);

// "tarnex help [COMMAND]" (HelpCommand.cpp); `arguments` are all of them,
// the program's name first.
ExitStatus runHelp(std::span<const std::string_view> arguments);

// Runs "tarnex help [COMMAND]" or a command of the command words, with the
// modules `buildModules` makes (one list for each input running at a time).
// `arguments` are all of them, the program's name first. Returns the exit
// status: 0, 1 (refused), or for the inputs the most serious of 3, 4, 6, 7.
ExitStatus runCommandWords(std::span<const std::string_view> arguments, ModuleList (*buildModules)());

} // namespace RipUtil
