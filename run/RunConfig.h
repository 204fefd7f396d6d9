#pragma once

#include "catalogue/Selection.h"
#include "extract/MediaExtractors.h"
#include "files/Outputs.h"
#include "files/PictureMemory.h"
#include "files/RipLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RipUtil {

// The limits of a run, as the entry point hands them on.
struct RunLimits {
    // The most bytes its files may hold together, and that figure as the user
    // wrote it, for the message that stops the run.
    uint64_t outputBytes = Outputs::defaultLimit;
    std::string outputText{Outputs::defaultLimitText};
    // The most ERROR and WARNING lines shown and logged.
    uint64_t messages = RipLog::defaultMessageLimit;
};

// What a run does, read from the command line once, by the option table, and
// handed down from there. Nothing below the command line reads an argument:
// a new option is a row of the table and a field here. The defaults are a
// run with no option given. What it asks of the extractors (the kinds, their
// forms, salvaging) is the part they are handed.
struct RunConfig : LegoIsland::MediaRequest {
    // The compatible form's output base (-o); empty: the input's name.
    std::string output;

    // The log file, the chunk report, the manifest and the page.
    bool log = true;
    bool report = false;
    bool manifest = false;
    bool html = false;
    // The compatible form's listing instead of a rip.
    bool listOnly = false;
    // The object's name made safe after the id in output names.
    bool namesInFileNames = false;

    // --id and --name, added up; and each of them as the user asked for it
    // ("--id 5", "--name 'a*'"), for the warning that it matched nothing.
    LegoIsland::Selection selection;
    struct Asked {
        bool byId = false;
        std::string value;
        std::string text;
    };
    std::vector<Asked> asked;

    RunLimits limits;

    // The commands alone. Where the inputs' folders go; empty for the current folder.
    std::string directory;
    bool keepExisting = false;
    bool quiet = false;
    bool verbose = false;
    bool json = false;
    // Inputs run at a time; 0: the number of processors.
    uint64_t jobs = 0;
    // What the pictures of the inputs may take together, and that figure as the user wrote it.
    uint64_t memoryBytes = PictureMemory::defaultLimit;
    std::string memoryText{PictureMemory::defaultLimitText};
    // The command's help instead of a run.
    bool help = false;
    // replace and pack: the file rebuilt (-o); empty when not given.
    std::string rebuiltFile;
    // pack: what would be put back is told, nothing is written (-n).
    bool dryRun = false;
};

} // namespace RipUtil
