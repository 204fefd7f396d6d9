#include "frame/RipLog.h"
#include "tests/builder/TestSupport.h"

#include <gtest/gtest.h>

using RipUtil::RipLog;
using TestSupport::consoleOf;
using TestSupport::readText;
using TestSupport::TempDir;

TEST(RipLog, ConsoleLinesEndInLineFeedFileLinesInCrLf)
{
    TempDir dir;
    const std::string name = dir.file("x-log.txt");
    const std::string console = consoleOf([&] {
        RipLog::open(name);
        RipLog::error("bad");
        RipLog::warning("odd");
        RipLog::close();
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
    const std::string name = dir.write("x-log.txt", {'o', 'l', 'd'});
    const std::string console = consoleOf([&] {
        RipLog::open(name);
        RipLog::close();
        RipLog::open(dir.file("no/such/dir-log.txt"));
        RipLog::error("still shown");
        RipLog::close();
    });
    EXPECT_EQ(readText(name), "");
    EXPECT_EQ(console, "ERROR: still shown\n");
}
