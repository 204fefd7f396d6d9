// Command lines of any shape: the option table's parse and every reader of it
// must accept every one.
#include "cli/Commands.h"
#include "cli/OptionTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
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

    const std::vector<std::string_view> arguments(args.begin(), args.end());
    // The compatible form's reading, as its entry point runs it: the uses,
    // once, and from them the configuration.
    const std::vector<RipUtil::OptionUse> uses = RipUtil::readCommandLine(arguments);
    RipUtil::RunConfig config;
    const RipUtil::OptionRefusal refusal = RipUtil::applyOptions(uses, RipUtil::Form::compatible, config);
    // A refusal names an argument of the line, and a value that belongs to
    // one option alone is never another option's name.
    if (refusal.refuses() && (refusal.at < 1 || static_cast<size_t>(refusal.at) >= args.size())) {
        std::abort();
    }
    for (const RipUtil::OptionUse& use : uses) {
        const bool ownValue = use.option->reader == RipUtil::OptionReader::moduleOption ||
                              use.option->reader == RipUtil::OptionReader::runLimit;
        if (ownValue && use.value && RipUtil::findOption(*use.value) != nullptr) {
            std::abort();
        }
    }
    // The same words read as the commands' arguments: a refusal or a configuration, never a crash.
    RipUtil::CommandLine line;
    if (!RipUtil::readCommandWords(RipUtil::Command::extract, std::span(arguments).subspan(1), line)) {
        RipUtil::applyOptions(line.late, RipUtil::Form::commands, line);
    }
    // The patterns and id lists read from the line, tried on the line's own texts.
    for (const std::string& arg : args) {
        RipUtil::textToReal(arg, 0.0);
        RipUtil::sizeValue(arg);
        config.selection.matchesName(arg);
        if (const std::optional<uint64_t> id = RipUtil::countValue(arg)) {
            config.selection.namesId(static_cast<int32_t>(static_cast<uint32_t>(*id)));
        }
    }
    return 0;
}
