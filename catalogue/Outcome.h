#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LegoIsland {

// What became of the data chunks of one group in this run: the names of the
// files written for them (without the folders of the output base), in the
// order written, or why there are none. Neither, for a group the run did not
// reach.
struct Outcome {
    std::vector<std::string> outputs;
    std::string skipped;
};

// Why a group has no files, as the catalogues of a run say it: "not selected",
// "listed only" (with `listOnly`), "no data chunks" (no `outcome`: an object
// without chunks), "not reached", or the reason the run recorded. Empty when
// the group has files; the view lives as long as `outcome`.
std::string_view skippedReason(const Outcome* outcome, bool selected, bool listOnly);

} // namespace LegoIsland
