#include "cli/InputNames.h"

#include "files/FilePath.h"
#include "files/Folders.h"
#include "files/System.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using TestSupport::TempDir;

namespace {

// Letter case as the file system of the build's system compares names.
const bool caseless = RipUtil::System::comparedName("a") == RipUtil::System::comparedName("A");

TEST(InputNames, WildcardsMatchAsTheShellsMatchThem)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.si", "INTRO.si", true},
        {"*.si", "INTRO.si.bak", false},
        {"*", "", true},
        {"?", "", false},
        {"?.si", "a.si", true},
        {"?.si", "ab.si", false},
        // One "?" is one character, whatever its bytes.
        {"caf?.si", "caf\xc3\xa9.si", true},
        {"*a*b*c", "xaxxbxxxc", true},
        {"*a*b*c", "xaxxcxxxb", false},
        {"a**b", "ab", true},
        {"*.*.*", "a.b", false},
        // Many stars against a long name fail without trying every split.
        {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
        EXPECT_EQ(RipUtil::nameMatches(c.pattern, c.name), c.matches);
    }
    EXPECT_EQ(RipUtil::nameMatches("*.SI", "intro.si"), caseless);
    EXPECT_TRUE(RipUtil::hasWildcards("Scripts/*.SI"));
    EXPECT_TRUE(RipUtil::hasWildcards("a?.si"));
    EXPECT_FALSE(RipUtil::hasWildcards("Scripts/INTRO.SI"));
    EXPECT_EQ(RipUtil::hasWildcards("\\\\?\\C:\\x.si"), !RipUtil::System::dosPaths());
}

// Folders for the components before the last, files for the last, in the
// order of their names, the typed part before a match kept as typed.
TEST(InputNames, PatternsNameTheFilesTheyMatch)
{
    TempDir dir;
    for (const char* name : {"Act1/b.si", "Act1/A.SI", "Act1/c.txt", "Act2/d.si", "Act2/x.si/e.si", "top.si"}) {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        dir.write(name, {1});
    }
    const std::string root = RipUtil::pathText(dir.path()) + "/";
    using Names = std::vector<std::string>;
    EXPECT_EQ(RipUtil::filesMatching(root + "Act1/*.si"),
              (caseless ? Names{root + "Act1/A.SI", root + "Act1/b.si"} : Names{root + "Act1/b.si"}));
    EXPECT_EQ(RipUtil::filesMatching(root + "Act?/?.si"),
              (caseless ? Names{root + "Act1/A.SI", root + "Act1/b.si", root + "Act2/d.si"}
                        : Names{root + "Act1/b.si", root + "Act2/d.si"}));
    EXPECT_EQ(RipUtil::filesMatching(root + "*/d.si"), (Names{root + "Act2/d.si"}));
    // A folder is no input, and a pattern that matches nothing names nothing.
    EXPECT_EQ(RipUtil::filesMatching(root + "Act2/*"), (Names{root + "Act2/d.si"}));
    EXPECT_EQ(RipUtil::filesMatching(root + "*.xx"), Names{});
    EXPECT_EQ(RipUtil::filesMatching(root + "Act9/*.si"), Names{});
}

TEST(InputNames, FoldersWindowsCannotHoldAreRenamed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"INTRO", "INTRO"},     {"con", "con_"},       {"CON", "CON_"},         {"Aux", "Aux_"},
        {"nul.x", "nul_.x"},    {"com1", "com1_"},     {"LPT9", "LPT9_"},       {"com0", "com0"},
        {"com10", "com10"},     {"COM\xc2\xb9", "COM\xc2\xb9_"}, {"conin$", "conin$_"}, {"console", "console"},
        {"con .x", "con_ .x"},  {"a.", "a_"},          {"a. .", "a___"},        {"out ", "out_"},
        {".", "."},             {"..", ".."},          {"a.b", "a.b"},          {"prn.", "prn_"},
    };
    for (const auto& [name, held] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RipUtil::windowsFolderName(name), held);
    }
}

// A folder that cannot be made takes back the folders made for it.
TEST(InputNames, FoldersAreMadeWithTheirParentsOrNotAtAll)
{
    TempDir dir;
    const std::string root = RipUtil::pathText(dir.path()) + "/";
    EXPECT_EQ(RipUtil::makeFolders(root + "a/b//c/"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a/b/c"));
    EXPECT_EQ(RipUtil::makeFolders(root + "a/b/c"), std::nullopt);

    dir.write("a/file", {1});
    const std::optional<std::string> notAFolder = RipUtil::makeFolders(root + "a/file/x");
    ASSERT_TRUE(notAFolder.has_value());
    if (!RipUtil::System::dosPaths()) {
        EXPECT_EQ(*notAFolder, "Not a directory");
    }
    // Two new folders, then a name no file system takes.
    const std::optional<std::string> tooLong = RipUtil::makeFolders(root + "new1/new2/" + std::string(300, 'n'));
    ASSERT_TRUE(tooLong.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new1"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a"}));
}

} // namespace
