#pragma once

#include "files/RipInput.h"
#include "catalogue/PageCounts.h"
#include "run/RunConfig.h"
#include "run/RunContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace RipUtil {

class Outputs;

// What a rip did with the objects it took, for the summary of a run.
struct RunTally {
    uint64_t objectsWritten = 0;
    uint64_t skipped = 0;
    uint64_t failed = 0;
    // Animations that the switches left out, FLC and phoneme ones.
    uint64_t flcSkipped = 0;
    uint64_t phonemeSkipped = 0;
};

// What one input's page of objects holds, and its line on the page that
// links the pages of several inputs: one type, which the page writes from.
using LegoIsland::LinkedPage;
using LegoIsland::PageCounts;

// How `list` prints an input.
enum class ListForm { lines, json };

// One file format. The frame asks each module whether it recognises the input
// and lets every module that does extract it.
class RipModule {
public:
    RipModule() = default;
    // A module that adds `usage` to the usage text when `showUsageIn`.
    RipModule(bool showUsageIn, std::string usage) : showUsage(showUsageIn), usageText(std::move(usage)) {}
    virtual ~RipModule() = default;
    RipModule(const RipModule&) = delete;
    RipModule& operator=(const RipModule&) = delete;

    // True when this module handles the open input. May move the input freely
    // and read anything; must not close it. Never throws for bad data.
    virtual bool recognise(RipInput& input, const RunConfig& config, RunContext& context) = 0;

    // How many bytes an input holds by its own account, told from its first
    // bytes (`head`, streamHeadSize of them or fewer when the input is
    // shorter), when they are of this module's format; nothing otherwise. A
    // pipe or a device is read only as far as some module expects, since it
    // may never end.
    virtual std::optional<uint64_t> statedLength(std::span<const uint8_t> /*head*/) const { return std::nullopt; }

    // After a `recognise` that returned false: what is wrong with an input
    // that came close to the module's format, one that the salvage option
    // reads; empty otherwise. The entry point prints it on standard error,
    // with that option's name, when no module recognises the input.
    virtual std::string nearMiss() const { return {}; }

    // Extracts everything from a recognised input, making every output file
    // through `context.outputs` and naming it `outputBase` + a suffix.
    // Recoverable problems go to the context's log; fatal ones are thrown
    // (DefaultException, FileOpenException or another standard exception).
    virtual void rip(RipInput& input, const std::string& outputBase, const RunConfig& config,
                     RunContext& context) = 0;

    // Prints what a recognised input holds on `out`: one object a line,
    // fields separated by tabs, each line starting with `linePrefix`, the
    // file column naming the files a rip would write with `outputBase`; or
    // as JSON. Oddities of the input go to the context's log. A module that cannot
    // list prints nothing.
    virtual void list(RipInput& /*input*/, const std::string& /*outputBase*/, const RunConfig& /*config*/,
                      RunContext& /*context*/, std::ostream& /*out*/, ListForm /*form*/,
                      const std::string& /*linePrefix*/)
    {
    }

    // Reads an input it recognised, or came close to, whole, writing no file:
    // prints on `out` what it found (`name` heading each line, or one JSON
    // document), and returns true when the input is whole.
    virtual bool check(RipInput& /*input*/, const RunConfig& /*config*/, RunContext& /*context*/,
                       std::ostream& /*out*/, ListForm /*form*/, const std::string& /*name*/)
    {
        return true;
    }

    // Writes the page that links the pages of several inputs, in the order
    // given, through `outputs` as `name`; false when it could not be written
    // or the module writes no pages.
    virtual bool writeLinkingPage(Outputs& /*outputs*/, const std::string& /*name*/,
                                  const std::vector<LinkedPage>& /*pages*/)
    {
        return false;
    }

    // The JSON member that `list --json` (`checking` false) or `check --json`
    // gives for an input that could not be listed or checked: its name as the
    // members of read inputs give it, `error` (the line said on standard error),
    // and empty lists where the others hold what was found. Empty for a module
    // that writes no JSON.
    virtual std::string failedInputJson(bool /*checking*/, const std::string& /*name*/,
                                        const std::string& /*error*/) const
    {
        return {};
    }

    const bool showUsage = false;
    const std::string usageText;
};

using ModuleList = std::vector<std::unique_ptr<RipModule>>;

// How many bytes an input holds by the account of the first of `modules`
// that knows its first bytes: a stream is read no further.
inline StatedLength statedLengthOf(const ModuleList& modules)
{
    return [&modules](std::span<const uint8_t> head) -> std::optional<uint64_t> {
        for (const auto& module : modules) {
            if (const std::optional<uint64_t> length = module->statedLength(head)) {
                return length;
            }
        }
        return std::nullopt;
    };
}

} // namespace RipUtil
