#include "files/FilePath.h"
#include "fuzz/RipFuzzInput.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace RipSupport;

// The whole-rip fuzz target's seeds choose, between them, every option its
// input can turn on, each ahead of a whole script file that the program
// rips with the options chosen: a seed whose options and file are read
// apart wrongly would spend the fuzzer's time on files no longer scripts.
TEST(RipFuzzInput, SeedsChooseEveryCatalogueOptionAheadOfAScript)
{
    std::set<std::string> chosen;
    const auto folder = RipUtil::filePath(std::string(TARNEX_SOURCE_DIR) + "/fuzz/corpus/WholeRipFuzz");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(RipUtil::pathText(entry.path().filename()));
        const Bytes seed = TestSupport::readFile(RipUtil::pathText(entry.path()));
        const FuzzSupport::RipFuzzInput input = FuzzSupport::splitRipFuzzInput(seed);
        const Bytes file(input.file.begin(), input.file.end());
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        std::vector<std::string> options{"--salvage"};
        for (const std::string& option : input.options) {
            options.push_back(option);
            if (option.starts_with("--")) {
                chosen.insert(option);
            }
        }
        const auto ripped = rip(file, options);
        // Some seeds are cut short on purpose; salvaged, they complete with the status of damaged input.
        EXPECT_TRUE(ripped->result.status == 0 || ripped->result.status == 7) << ripped->result.err;
        EXPECT_EQ(ripped->result.err, "");
    }
    EXPECT_EQ(chosen, (std::set<std::string>{"--html", "--id", "--list", "--manifest", "--name", "--names", "--raw"}));
}
