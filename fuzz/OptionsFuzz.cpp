// Command lines of any shape: the option table's parse and every reader of it
// must accept every one.
#include "run/Options.h"
#include "run/RipSettings.h"
#include "run/LegoIslandRip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments are separated by zero bytes, as they are in memory.
    std::vector<std::string> args{"tarnex"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(current);

    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    RipUtil::RipSettings settings;
    RipUtil::parseOptions(static_cast<int>(argv.size()), argv.data(), settings);
    settings.argCount = static_cast<int32_t>(args.size());
    settings.args = args;

    // The readers as the entry point runs them: limits and the module's
    // check, then the module's parse.
    RipUtil::RunLimits limits;
    RipUtil::OptionRefusal refusal = RipUtil::readRunLimits(RipUtil::readCommandLine(settings), limits);
    LegoIsland::LegoIslandRip module;
    refusal = RipUtil::firstRefusal(std::move(refusal), module.checkOptions(settings));
    // A refusal names an argument of the line, and a value that belongs to
    // one option alone is never another option's name.
    if (refusal.refuses() && (refusal.at < 1 || refusal.at >= settings.argCount)) {
        std::abort();
    }
    for (const RipUtil::OptionUse& use : RipUtil::readCommandLine(settings)) {
        const bool ownValue = use.option->reader == RipUtil::OptionReader::moduleOption ||
                              use.option->reader == RipUtil::OptionReader::runLimit;
        if (ownValue && use.value && RipUtil::findOption(*use.value) != nullptr) {
            std::abort();
        }
    }
    module.parseModuleOptions(settings);
    // The patterns and id lists read from the line, tried on the line's own texts.
    for (const std::string& arg : args) {
        RipUtil::textToInt(arg, 0);
        RipUtil::textToReal(arg, 0.0);
        RipUtil::sizeValue(arg);
        module.selection.matchesName(arg);
        module.selection.namesId(RipUtil::textToInt(arg, 0));
    }
    return 0;
}
