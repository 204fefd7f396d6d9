#include "files/Outputs.h"
#include "files/RipInput.h"
#include "run/InputRun.h"
#include "run/ModuleList.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using RipUtil::ExitStatus;
using RipUtil::Run::Taking;
using namespace RipSupport;

namespace {

// A whole script file with one sound, and the same file with bytes appended,
// which only its RIFF size tells from a whole one.
Bytes wholeFile()
{
    return fileOf({objectStream(ObjectType::sound, 3, {ScriptBuild::waveFormatPayload({}), countingBytes(64)})});
}

Bytes appended()
{
    Bytes bytes = wholeFile();
    bytes.resize(bytes.size() + 10, 0);
    return bytes;
}

RipUtil::Run::Form formOf(Taking taking, std::ostream& console, bool damageLinesCount = false)
{
    return {.style = RipUtil::MessageStyle::compatible,
            .console = &console,
            .messageLimit = RipUtil::RipLog::defaultMessageLimit,
            .linePrefix = "in.si: ",
            .taking = taking,
            .damageLinesCount = damageLinesCount};
}

} // namespace

// Which modules take an input is the form's: the compatible form takes only
// a file it recognises and tells the others what is wrong; the commands read
// a near miss as far as it goes.
TEST(InputRun, TheFormSaysWhichModulesTakeAnInput)
{
    struct Case {
        const char* name;
        Bytes file;
        Taking taking;
        size_t taken;
        bool nearMiss;
    };
    const Case cases[] = {
        {"WholeEvery", wholeFile(), Taking::everyRecognising, 1, false},
        {"WholeFirst", wholeFile(), Taking::firstOrNearMiss, 1, false},
        {"AppendedEvery", appended(), Taking::everyRecognising, 0, true},
        {"AppendedFirst", appended(), Taking::firstOrNearMiss, 1, true},
        {"NotAScriptFile", Bytes(64, 'x'), Taking::firstOrNearMiss, 0, false},
    };
    const RipUtil::ModuleList modules = LegoIsland::buildModuleList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RipUtil::RipInput input("in.si", c.file);
        RipUtil::Outputs outputs;
        std::ostringstream console;
        RipUtil::Run::InputRun run(modules, input, outputs, formOf(c.taking, console));
        const RipUtil::RunConfig config;
        std::vector<RipUtil::RipModule*> taken;
        EXPECT_EQ(run.take(config, [&](RipUtil::RipModule& module) { taken.push_back(&module); }), c.taken);
        EXPECT_EQ(taken.size(), c.taken);
        const std::vector<std::string> notes = run.nearMisses();
        ASSERT_EQ(notes.size(), c.nearMiss ? 1u : 0u);
        if (c.nearMiss) {
            EXPECT_EQ(notes.front(), "The file's RIFF header states a size of " + std::to_string(wholeFile().size()) +
                                         " bytes, but the file has " + std::to_string(appended().size()) +
                                         " bytes: it may be cut short or have bytes appended");
        }
        // Asking a module never writes a line.
        EXPECT_EQ(console.str(), "");
    }
}

// The status a run ends with: a file not written is more serious than
// damage; lines that tell damage count only where the form says so, and
// lines about content never.
TEST(InputRun, TheStatusMergesWhatTheLogAndTheRipSaid)
{
    struct Case {
        const char* name;
        bool damageLinesCount;
        bool damageLine;
        bool contentLine;
        bool unwritten;
        bool ripFoundDamage;
        ExitStatus from;
        ExitStatus ended;
    };
    const Case cases[] = {
        {"Clean", true, false, false, false, false, ExitStatus::done, ExitStatus::done},
        {"ContentIsNoDamage", true, false, true, false, false, ExitStatus::done, ExitStatus::done},
        {"DamageLineCounted", true, true, false, false, false, ExitStatus::done, ExitStatus::damagedInput},
        {"DamageLineNotCounted", false, true, false, false, false, ExitStatus::done, ExitStatus::done},
        {"RipFoundDamage", false, false, false, false, true, ExitStatus::done, ExitStatus::damagedInput},
        {"UnwrittenBeatsDamage", true, true, false, true, true, ExitStatus::done, ExitStatus::filesNotWritten},
        {"FailureBeatsAll", true, true, false, true, true, ExitStatus::failed, ExitStatus::failed},
    };
    const RipUtil::ModuleList modules = LegoIsland::buildModuleList();
    const Bytes file = wholeFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RipUtil::RipInput input("in.si", file);
        RipUtil::Outputs outputs;
        std::ostringstream console;
        RipUtil::Run::InputRun run(modules, input, outputs, formOf(Taking::firstOrNearMiss, console, c.damageLinesCount));
        if (c.damageLine) {
            run.log().error("bad");
        }
        if (c.contentLine) {
            run.log().contentWarning("odd");
        }
        if (c.unwritten) {
            run.log().fileNotWritten("Could not write file x");
        }
        run.context().inputDamaged = c.ripFoundDamage;
        EXPECT_EQ(run.ended(c.from), c.ended);
    }
}

// The run's context is set up with the run's outputs, its own log and the
// style the form gave; the log's lines carry the form's prefix.
TEST(InputRun, TheContextHoldsTheRunsOutputsAndLog)
{
    const RipUtil::ModuleList modules = LegoIsland::buildModuleList();
    const Bytes file = wholeFile();
    RipUtil::RipInput input("in.si", file);
    RipUtil::Outputs outputs;
    std::ostringstream console;
    RipUtil::Run::Form form = formOf(Taking::everyRecognising, console);
    form.style = RipUtil::MessageStyle::explained;
    RipUtil::Run::InputRun run(modules, input, outputs, form);
    EXPECT_EQ(run.context().outputs, &outputs);
    EXPECT_EQ(run.context().log, &run.log());
    EXPECT_EQ(run.context().style, RipUtil::MessageStyle::explained);
    run.context().log->warning("seen");
    EXPECT_EQ(console.str(), "in.si: WARNING: seen\n");
}
