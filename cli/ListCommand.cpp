#include "cli/CommandRun.h"

#include "cli/InputFolders.h"
#include "files/System.h"

#include <iostream>

namespace RipUtil {

void CommandInput::list(RipModule& module, RipInput& input, RunContext& context,
                        std::ostream& out)
{
    // The file column shows the input's name as every line quotes it; the
    // JSON holds the names as extract writes them.
    module.list(input, line_.json ? inputStem(path_) : shownPath(inputStem(path_)), line_, context, out,
                line_.json ? ListForm::json : ListForm::lines, plan_.several ? shown_ + "\t" : std::string());
}

void printListHeads(const RunPlan& plan)
{
    // Column heads help a person reading a terminal; a script reading the
    // lines would have to skip them.
    if (!plan.line->json && System::isTerminal(System::StandardStream::output)) {
        std::cout << (plan.several ? "INPUT\t" : "") << "ID\tKIND\tCHUNKS\tBYTES\tFILE\tMARK\tNAME\n";
    }
}

} // namespace RipUtil
