#include "files/Outputs.h"
#include "files/RipLog.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

using RipUtil::Outputs;
using RipUtil::RipLog;
using TestSupport::consoleOf;
using TestSupport::readText;
using TestSupport::TempDir;

TEST(RipLog, ConsoleLinesEndInLineFeedFileLinesInCrLf)
{
    TempDir dir;
    Outputs outputs;
    const std::string name = dir.file("x-log.txt");
    const std::string console = consoleOf([&](RipLog& log) {
        log.open(outputs.create(name));
        log.error("bad");
        log.warning("odd");
    });
    EXPECT_EQ(console, "ERROR: bad\nWARNING: odd\n");
    EXPECT_EQ(readText(name), "ERROR: bad\r\nWARNING: odd\r\n");
}

TEST(RipLog, BeforeOpenOnlyTheConsole)
{
    TempDir dir;
    const std::string console = consoleOf([](RipLog& log) { log.warning("early"); });
    EXPECT_EQ(console, "WARNING: early\n");
    EXPECT_TRUE(dir.names().empty());
}

TEST(RipLog, OpenTruncatesAndAnUncreatableFileIsSilent)
{
    TempDir dir;
    Outputs outputs;
    const std::string name = dir.write("x-log.txt", {'o', 'l', 'd'});
    const std::string console = consoleOf([&](RipLog& log) {
        log.open(outputs.create(name));
        log.open(outputs.create(dir.file("no/such/dir-log.txt")));
        log.error("still shown");
    });
    EXPECT_EQ(readText(name), "");
    EXPECT_EQ(console, "ERROR: still shown\n");
}

// The message limit belongs to the log of one run: a log made after it (by a
// harness, say) holds nothing back.
TEST(RipLog, TheMessageLimitEndsWithItsRun)
{
    TempDir dir;
    const std::string input = dir.write("plain.bin", {'a', 'b', 'c'});
    EXPECT_EQ(TestSupport::runTarnex({input, "--max-messages", "0"}).status, 0);
    EXPECT_EQ(consoleOf([](RipLog& log) { log.warning("after the run"); }), "WARNING: after the run\n");
}

// Past the limit lines are counted, not written; the count is told once and
// the limit starts afresh. Files not written and content are counted apart
// from damage whether shown or not.
TEST(RipLog, LinesPastTheLimitAreCountedAndToldOnce)
{
    std::ostringstream console;
    RipLog log(console, 2, "in.si: ");
    log.error("one");
    log.contentWarning("two");
    log.fileNotWritten("three");
    log.warning("four");
    log.note("a note is not limited");
    log.reportHeldBack();
    log.error("five");
    EXPECT_EQ(console.str(), "in.si: ERROR: one\nin.si: WARNING: two\nin.si: a note is not limited\n"
                             "in.si: WARNING: 2 more messages not shown\nin.si: ERROR: five\n");
    EXPECT_EQ(log.messageCount(), 5u);
    EXPECT_EQ(log.unwrittenCount(), 1u);
    EXPECT_EQ(log.contentCount(), 1u);
    EXPECT_EQ(log.damageCount(), 3u);
}

// Two runs' logs, as on two threads, keep their lines and counts apart; a log
// made like another takes its limit and prefix and counts afresh.
TEST(RipLog, EachRunHasItsOwnLinesAndCounts)
{
    std::ostringstream first;
    std::ostringstream second;
    RipLog a(first, 1, "a: ");
    a.error("x");
    a.error("held back");
    RipLog b(second, a);
    b.warning("y");
    b.warning("held back");
    b.reportHeldBack();
    EXPECT_EQ(first.str(), "a: ERROR: x\n");
    EXPECT_EQ(second.str(), "a: WARNING: y\na: WARNING: 1 more messages not shown\n");
    EXPECT_EQ(a.messageCount(), 2u);
    EXPECT_EQ(b.messageCount(), 2u);
}

// A log made to open its file when the first line comes makes none without a
// line; its end puts an open file in place, also when its body throws.
TEST(RipLog, ALaterFileIsMadeByTheFirstLineAndClosedAtTheEnd)
{
    TempDir dir;
    Outputs outputs;
    const std::string quiet = dir.file("quiet-log.txt");
    const std::string spoken = dir.file("spoken-log.txt");
    consoleOf([&](RipLog& log) { log.openLater([&] { return outputs.createLog(quiet); }); });
    EXPECT_THROW(consoleOf([&](RipLog& log) {
                     log.openLater([&] { return outputs.createLog(spoken); });
                     log.note("a note makes no file");
                     log.error("inner");
                     throw std::runtime_error("stop");
                 }),
                 std::runtime_error);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"spoken-log.txt"});
    EXPECT_EQ(readText(spoken), "ERROR: inner\r\n");
}
