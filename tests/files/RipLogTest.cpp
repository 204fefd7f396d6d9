#include "files/Outputs.h"
#include "files/RipLog.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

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
    const std::string console = consoleOf([&] {
        RipLog::open(outputs.create(name));
        RipLog::error("bad");
        RipLog::warning("odd");
    });
    EXPECT_EQ(console, "ERROR: bad\nWARNING: odd\n");
    EXPECT_EQ(readText(name), "ERROR: bad\r\nWARNING: odd\r\n");
}

TEST(RipLog, BeforeOpenOnlyTheConsole)
{
    TempDir dir;
    const std::string console = consoleOf([] { RipLog::warning("early"); });
    EXPECT_EQ(console, "WARNING: early\n");
    EXPECT_TRUE(dir.names().empty());
}

TEST(RipLog, OpenTruncatesAndAnUncreatableFileIsSilent)
{
    TempDir dir;
    Outputs outputs;
    const std::string name = dir.write("x-log.txt", {'o', 'l', 'd'});
    const std::string console = consoleOf([&] {
        RipLog::open(outputs.create(name));
        RipLog::open(outputs.create(dir.file("no/such/dir-log.txt")));
        RipLog::error("still shown");
    });
    EXPECT_EQ(readText(name), "");
    EXPECT_EQ(console, "ERROR: still shown\n");
}

// The message limit belongs to a run of the entry point: lines written after
// the run (by a harness, say) are not held back by it.
TEST(RipLog, TheMessageLimitEndsWithItsRun)
{
    TempDir dir;
    const std::string input = dir.write("plain.bin", {'a', 'b', 'c'});
    EXPECT_EQ(TestSupport::runTarnex({input, "--max-messages", "0"}).status, 0);
    EXPECT_EQ(consoleOf([] { RipLog::warning("after the run"); }), "WARNING: after the run\n");
}

TEST(RipLog, ConsoleSinkRestoresWhatItFoundAlsoWhenItsBodyThrows)
{
    const std::string outer = consoleOf([] {
        std::string inner;
        EXPECT_THROW(inner = consoleOf([] {
                         RipLog::error("inner");
                         throw std::runtime_error("stop");
                     }),
                     std::runtime_error);
        RipLog::warning("outer");
    });
    EXPECT_EQ(outer, "WARNING: outer\n");
}
