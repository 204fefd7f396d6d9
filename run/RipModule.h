#pragma once

#include "files/RipInput.h"
#include "run/Options.h"
#include "run/RipSettings.h"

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

// What one input's page of objects holds, for the page that links the pages
// of several inputs.
struct PageCounts {
    bool written = false;
    // Objects of the file, and groups of chunks without an object.
    uint64_t objects = 0;
    uint64_t orphans = 0;
    // Objects and groups that got at least one file; the files they got.
    uint64_t withFiles = 0;
    uint64_t files = 0;
};

// One input on the page that links the pages of several inputs.
struct LinkedPage {
    // The input's page, relative to the linking page, "/" between folders.
    std::string page;
    // The input's path as given.
    std::string input;
    PageCounts counts;
};

// How `list` prints an input.
enum class ListForm { lines, json };

// Per-run context handed to every module call. The entry point sets the two
// numbers to (1, 0); the built-in module neither reads nor changes them.
struct ModuleContext {
    int32_t first = 1;
    int32_t second = 0;
    // The run's output files: every file a rip writes is made here. Set by
    // the entry point before any module is asked.
    Outputs* outputs = nullptr;
    // Where a rip counts its objects; nothing when nobody asks.
    RunTally* tally = nullptr;
    // Where the page of the objects goes; empty: beside the other outputs,
    // named after their base.
    std::string pageName;
    // Filled with what the page holds when one is written; nothing when
    // nobody asks.
    PageCounts* page = nullptr;
    // Asked by the commands: tell what damage cost each object, as the
    // compatible form does only with its salvage option.
    bool reportDamage = false;
    // The input as the user gave it, for the JSON that names it; empty: the
    // last component of its path.
    std::string inputName;
    // The base a run of the commands names its files from; a check, which
    // writes nothing, names by it the files a rip would write.
    std::string outputBase;
    // Asked by the commands: the manifest and the listing's JSON carry the
    // SHA-256 of the input and of every file written.
    bool fileHashes = false;
    // Set by a rip that completed on an input it found damaged and said so:
    // the run then ends with status 7.
    bool inputDamaged = false;
};

// One file format. The frame asks each module whether it recognises the input
// and lets every module that does extract it.
class RipModule {
public:
    RipModule(std::string name, std::string description, bool showUsageIn = false, std::string usage = {})
        : moduleName(std::move(name)), moduleDescription(std::move(description)), showUsage(showUsageIn),
          usageText(std::move(usage))
    {
    }
    virtual ~RipModule() = default;
    RipModule(const RipModule&) = delete;
    RipModule& operator=(const RipModule&) = delete;

    // Checks the module's own options in the filled settings before the input
    // is opened, changing nothing: the refusal of the first option on the
    // command line that the module cannot run with, or none. A module without
    // options that can be wrong keeps this one.
    virtual OptionRefusal checkOptions(const RipSettings& /*settings*/) const { return {}; }

    // True when this module handles the open input. May move the input freely
    // and read anything; must not close it. Never throws for bad data.
    virtual bool recognise(RipInput& input, RipSettings& settings, ModuleContext& context) = 0;

    // How many bytes an input holds by its own account, told from its first
    // bytes (`head`, streamHeadSize of them or fewer when the input is
    // shorter), when they are of this module's format; nothing otherwise. A
    // pipe or a device is read only as far as some module expects, since it
    // may never end.
    virtual std::optional<uint64_t> statedLength(std::span<const uint8_t> /*head*/) const { return std::nullopt; }

    // After a `recognise` that returned false: one line for the user when the
    // input came close to the module's format, saying what is wrong with it
    // and what to do; empty otherwise. The entry point prints it on standard
    // error when no module recognises the input.
    virtual std::string nearMiss() const { return {}; }

    // Extracts everything from a recognised input, making every output file
    // through `context.outputs` and naming it `outputBase` + a suffix.
    // Recoverable problems go to RipLog; fatal ones are thrown
    // (DefaultException, FileOpenException or another standard exception).
    virtual void rip(RipInput& input, const std::string& outputBase, RipSettings& settings,
                     ModuleContext& context) = 0;

    // Prints what a recognised input holds on `out`: one object a line,
    // fields separated by tabs, each line starting with `linePrefix`, the
    // file column naming the files a rip would write with `outputBase`; or
    // as JSON. Oddities of the input go to RipLog. A module that cannot
    // list prints nothing.
    virtual void list(RipInput& /*input*/, const std::string& /*outputBase*/, RipSettings& /*settings*/,
                      ModuleContext& /*context*/, std::ostream& /*out*/, ListForm /*form*/,
                      const std::string& /*linePrefix*/)
    {
    }

    // Reads an input it recognised, or came close to, whole, writing no file:
    // prints on `out` what it found (`name` heading each line, or one JSON
    // document), and returns true when the input is whole.
    virtual bool check(RipInput& /*input*/, RipSettings& /*settings*/, ModuleContext& /*context*/,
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

    const std::string moduleName;
    const std::string moduleDescription;
    const bool showUsage;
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
