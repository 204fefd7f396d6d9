#pragma once

// The commands that write script files or compare them: `replace` and `pack`
// put edited media back into a copy of a script file, `diff` tells which
// objects two files hold differently.

#include "files/RipInput.h"
#include "pack/Rebuild.h"
#include "pack/ScriptFile.h"
#include "run/ExitStatus.h"
#include "cli/OptionTable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

// The command line of replace, pack or diff, as the command words read it.
struct RebuildLine {
    Command command = Command::replace;
    // FILE and the ID=MEDIA operands, FILE and DIR, or A and B.
    std::vector<std::string> operands;
    // -o; empty when not given.
    std::string output;
    bool dryRun = false;
    bool quiet = false;
    bool json = false;
};

// "usage: tarnex extract [OPTIONS] FILE...": a command's usage line, of
// every command.
std::string usageLine(Command command);

// replace, pack or diff.
bool isRebuildCommand(Command command);

// What follows a command's options in its usage line: "FILE..." for the
// commands that read inputs, "FILE -o OUT ID=MEDIA..." for replace.
std::string_view commandOperands(Command command);

// What a command's help says before the statuses, beside its options;
// empty for the commands that read inputs.
std::string rebuildHelpNotes(Command command);

// Runs replace, pack or diff on its read command line. Returns 0, 1 (a
// command line refused), 3 (nothing could be put back, or OUT not written),
// 4 (an input that cannot be opened or is not a script file), 7 (FILE
// damaged); diff 0 for the same objects and 8 when they differ.
ExitStatus runRebuildCommand(const RebuildLine& line);

// One ID=MEDIA operand of replace: nothing when it is not an id (signed
// decimal, 32 bits) followed by "=" and a path.
struct MediaOperand {
    int32_t id = 0;
    std::string media;
};
std::optional<MediaOperand> mediaOperand(std::string_view operand);

// The steps the three commands share.

// A script file opened and parsed.
struct OpenScript {
    std::unique_ptr<RipInput> input;
    std::unique_ptr<Pack::ScriptFile> file;
};

// Opens and parses `path`. Tells why on standard error and returns the
// status when it cannot be opened or is not a script file (4), or, when
// `rebuilt`, when `check` would not call it OK (7): a damaged file is never
// rebuilt.
std::optional<ExitStatus> openScript(const std::string& path, bool rebuilt, OpenScript& script);

// A refusal found before the plan: it names the object as the plan's own do.
Pack::Refusal refusalOf(const Pack::ScriptFile& file, int32_t id, std::string reason);

// Plans `replacements` into `script` and, unless `dryRun`, writes `line.output`.
// Every refusal (those of `early` first) goes to standard error before
// anything is written, one line each, and ends the command with status 3;
// else one line per object put back on standard output and, unless -q, the
// summary on standard error.
ExitStatus putBack(const RebuildLine& line, const OpenScript& script, std::vector<Pack::Replacement> replacements,
                   std::vector<Pack::Refusal> early, bool dryRun);

// pack's own part: DIR's files that changed since its manifest was written,
// each as a replacement of its object.
ExitStatus runPack(const RebuildLine& line);
// diff's.
ExitStatus runDiff(const RebuildLine& line);

} // namespace RipUtil
