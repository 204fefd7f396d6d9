#include "catalogue/Outcome.h"

namespace LegoIsland {

std::string_view skippedReason(const Outcome* outcome, bool selected, bool listOnly)
{
    if (!selected) {
        return "not selected";
    }
    if (listOnly) {
        return "listed only";
    }
    if (outcome == nullptr) {
        return "no data chunks";
    }
    if (!outcome->outputs.empty()) {
        return {};
    }
    return outcome->skipped.empty() ? std::string_view("not reached") : std::string_view(outcome->skipped);
}

} // namespace LegoIsland
