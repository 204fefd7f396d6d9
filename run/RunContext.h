#pragma once

#include "catalogue/PageCounts.h"
#include "files/MessageStyle.h"
#include "files/RipLog.h"

#include <cstdint>
#include <string>

namespace RipUtil {

class Outputs;
struct RunTally;
using LegoIsland::PageCounts;

// What one input's run hands to the module and, through it, to the parser
// and the extractors: where its files go, where its messages go and how they
// are worded, and what the run asks beyond the options. The run that makes
// it owns everything it points to.
struct RunContext {
    // The run's output files: every file a rip writes is made here. Set by
    // the run before any module is asked.
    Outputs* outputs = nullptr;
    // The run's log: every ERROR and WARNING line about the input goes here.
    // Set by the run before any module is asked.
    RipLog* log = nullptr;
    // How the run's messages and documents are worded: the form the run was
    // started in decides it.
    MessageStyle style = MessageStyle::compatible;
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

} // namespace RipUtil
