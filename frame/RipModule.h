#pragma once

#include "files/RipInput.h"
#include "frame/Options.h"
#include "frame/RipSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace RipUtil {

class Outputs;

// Per-run context handed to every module call. The entry point sets the two
// numbers to (1, 0); the built-in module neither reads nor changes them.
struct ModuleContext {
    int32_t first = 1;
    int32_t second = 0;
    // The run's output files: every file a rip writes is made here. Set by
    // the entry point before any module is asked.
    Outputs* outputs = nullptr;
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

    const std::string moduleName;
    const std::string moduleDescription;
    const bool showUsage;
    const std::string usageText;
};

using ModuleList = std::vector<std::unique_ptr<RipModule>>;
} // namespace RipUtil
