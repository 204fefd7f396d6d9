#include "cli/CommandRun.h"

#include <exception>

namespace RipUtil {

ExitStatus CommandInput::check(const ModuleList& modules, RipModule& module, RipInput& input,
                               RunContext& context, std::ostringstream& document)
{
    std::ostream& printed = line_.json ? document : out_;
    try {
        const bool whole = module.check(input, line_, context, printed,
                                        line_.json ? ListForm::json : ListForm::lines, line_.json ? path_ : shown_);
        return printedWhole(whole ? ExitStatus::done : ExitStatus::damagedInput, document);
    } catch (const std::exception& failure) {
        // Like every line of a check, it names its input.
        return failed(modules, ExitStatus::failed, shown_ + ": Error: " + failure.what());
    }
}

} // namespace RipUtil
