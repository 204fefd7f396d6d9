#include "cli/InputFolders.h"
#include "files/System.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(InputFolders, EachInputHasAFolderOfItsOwn)
{
    struct Case {
        const char* name;
        std::string directory;
        std::string input;
        std::string folder;
    };
    // Windows holds no folder whose name ends in a dot: there it becomes "_" too.
    const bool windows = RipUtil::System::dosPaths();
    const Case cases[] = {
        {"Bare", "", "INTRO.SI", "INTRO"},
        {"RelativePathKept", "out", "Scripts/Act1/INTRO.SI", "out/Scripts/Act1/INTRO"},
        {"NormalisedInside", "", "./Scripts/x/../INTRO.SI", "Scripts/INTRO"},
        {"LeavesTheFolder", "out", "../Scripts/INTRO.SI", "out/INTRO"},
        {"Absolute", "out/", "/data/INTRO.SI", "out/INTRO"},
        {"OnlyTheLastExtension", "", "a.b.si", "a.b"},
        // A folder named as the input would be the input itself.
        {"NoDot", "", "script", "script.d"},
        {"LeadingDotOnly", "", ".hidden", ".hidden.d"},
        {"FolderGivenForAFile", "out", "Scripts/", "out/Scripts.d"},
        {"StandardInput", "d", "-", "d/stdin"},
        // A name, never a path step: nothing leads out of DIR or onto DIR itself.
        {"StemOfTwoDots", "out", "...si", windows ? "out/__" : "out/_."},
        {"StemOfOneDot", "out", "..si", "out/_"},
        {"StemOfThreeDots", "", "Scripts/....si", windows ? "Scripts/___" : "Scripts/_.."},
        {"EmptyStem", "out", ".", "out/_.d"},
        {"ControlBytes", "out", "a\x1b[2Jb\x7f.si", "out/a_[2Jb_"},
        {"ControlBytesInAFolder", "", "s\x07/x.si", "s_/x"},
        {"DotsInAFolderAreAName", "", ".../x.si", windows ? "___/x" : "_../x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RipUtil::inputFolder(c.directory, c.input), c.folder);
    }
    // The files inside are named after the stem, mended as the folder is.
    const std::pair<const char*, const char*> stems[] = {
        {"script", "script"}, {"Scripts/INTRO.SI", "INTRO"}, {"...si", "_."}, {"a\x01.si", "a_"}, {"-", "stdin"}};
    for (const auto& [input, stem] : stems) {
        EXPECT_EQ(RipUtil::inputStem(input), stem) << input;
    }
}
