#include "files/Folders.h"
#include "files/System.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using RipUtil::foldersInside;
using TestSupport::TempDir;

// The folders an input's folder is made under: only those that stay inside
// the folder the path is read from, whatever the spelling.
TEST(FoldersInside, TakesTheFoldersOfAPathThatStaysInside)
{
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"NameAlone", "INTRO.SI", {}},
        {"Folders", "Scripts/Act1/INTRO.SI", {"Scripts", "Act1"}},
        {"DotsResolved", "Scripts/./Act1/../Act2//INTRO.SI", {"Scripts", "Act2"}},
        {"CurrentFolderFirst", "./a/x.si", {"a"}},
        {"LeadsOut", "../INTRO.SI", {}},
        {"LeadsOutLater", "a/../../x.si", {}},
        {"BackInside", "a/../b/x.si", {"b"}},
        {"Absolute", "/data/INTRO.SI", {}},
        {"NoFileName", "dir/", {}},
        {"ParentAtTheEnd", "a/b/..", {}},
        // Mending a folder's name is the caller's: the bytes come back as they
        // are, as far as the system's names can hold them (on Windows, UTF-16:
        // a byte that is not UTF-8 is U+FFFD there).
        {"HostileBytes", std::string("caf\xc3\xa9/\x01x\xff/..x/y.si"),
#if defined(_WIN32)
         {"caf\xc3\xa9", "\x01x\xef\xbf\xbd", "..x"}},
#else
         {"caf\xc3\xa9", "\x01x\xff", "..x"}},
#endif
#if defined(_WIN32)
        {"Backslashes", "Scripts\\Act1\\INTRO.SI", {"Scripts", "Act1"}},
        {"Drive", "C:\\data\\INTRO.SI", {}},
        {"DriveRelative", "C:data\\INTRO.SI", {}},
#else
        {"BackslashIsAName", "Scripts\\INTRO.SI", {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foldersInside(c.path), c.folders);
    }
}

TEST(FolderEntries, GivesEveryEntryWithAPathThatReachesIt)
{
    TempDir dir;
    // In the order of their bytes, as the test sorts what it finds.
    const std::vector<std::string> names{"a.si", "caf\xc3\xa9.si", "sub", "\xe6\xbc\xa2.SI"};
    for (const std::string& name : names) {
        if (name != "sub") {
            dir.write(name, {1});
        }
    }
    ASSERT_EQ(RipUtil::makeFolders(dir.file("sub")), std::nullopt);
    std::vector<RipUtil::FolderEntry> entries = RipUtil::folderEntries(dir.path().string());
    std::sort(entries.begin(), entries.end(),
              [](const RipUtil::FolderEntry& a, const RipUtil::FolderEntry& b) { return a.name < b.name; });
    std::vector<std::string> found;
    for (const RipUtil::FolderEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        found.push_back(entry.name);
        const auto status = RipUtil::System::statusOf(entry.path, RipUtil::System::Links::own);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->kind == RipUtil::System::FileKind::folder, entry.name == "sub");
    }
    EXPECT_EQ(found, names);
    EXPECT_TRUE(RipUtil::folderEntries(dir.file("missing")).empty());
    EXPECT_TRUE(RipUtil::folderEntries(dir.file("a.si")).empty());
}

TEST(NameExists, FollowsLinksAndSaysNoWhereNothingIs)
{
    TempDir dir;
    const std::string file = dir.write("f.si", {1});
    EXPECT_TRUE(RipUtil::nameExists(file));
    EXPECT_TRUE(RipUtil::nameExists(dir.path().string()));
    EXPECT_FALSE(RipUtil::nameExists(dir.file("missing.si")));
    EXPECT_FALSE(RipUtil::nameExists(dir.file("f.si/below")));
    EXPECT_FALSE(RipUtil::nameExists(""));
#if !defined(_WIN32)
    const std::string dangling = dir.file("dangling");
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(RipUtil::nameExists(dangling));
#endif
}

TEST(OpenFailureReason, SaysWhatTheNameHoldsBeforeTheError)
{
    TempDir dir;
    const std::string file = dir.write("f.si", {1});
    EXPECT_EQ(RipUtil::openFailureReason(dir.file("missing.si"), EACCES), std::strerror(ENOENT));
    EXPECT_EQ(RipUtil::openFailureReason(dir.path().string(), 0), std::strerror(EISDIR));
    EXPECT_EQ(RipUtil::openFailureReason(file, EACCES), std::strerror(EACCES));
    EXPECT_EQ(RipUtil::openFailureReason(file, 0), "cannot be read");
}

TEST(LexicallyNormal, ResolvesDotsWithoutLookingAtTheDisk)
{
    const std::string separator(1, RipUtil::System::folderSeparator());
    EXPECT_EQ(RipUtil::lexicallyNormal("Scripts/./INTRO"), "Scripts" + separator + "INTRO");
    EXPECT_EQ(RipUtil::lexicallyNormal("missing/../b"), "b");
    EXPECT_EQ(RipUtil::lexicallyNormal("../x"), ".." + separator + "x");
}
