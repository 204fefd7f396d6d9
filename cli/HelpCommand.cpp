#include "cli/CommandRun.h"

#include <iostream>
#include <optional>
#include <string>

namespace RipUtil {

ExitStatus runHelp(std::span<const std::string_view> arguments)
{
    if (arguments.size() == 2) {
        std::cout << commandsOverview();
        return ExitStatus::done;
    }
    const std::optional<Command> command = commandNamed(arguments[2]);
    if (!command || arguments.size() > 3) {
        const std::string_view asked = arguments[command ? 3 : 2];
        std::string line = "unknown command " + std::string(asked);
        const std::string_view nearest = nearestOf(asked, commandWords());
        if (!nearest.empty()) {
            line += "; did you mean " + std::string(nearest) + "?";
        }
        std::cerr << line << '\n';
        return ExitStatus::refused;
    }
    std::cout << commandHelp(*command);
    return ExitStatus::done;
}

} // namespace RipUtil
