#include "files/FilePath.h"
#include "fuzz/CommandFuzzInput.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string_view>

using namespace RipSupport;

// The commands' fuzz target's seeds choose, between them, every command and
// every option its input can turn on, and names that are a path step or have
// no extension, each ahead of a whole script file that the command runs on
// cleanly: a seed read apart wrongly would spend the fuzzer's time on files
// that are no longer scripts, or on options no command takes.
TEST(CommandFuzzInput, SeedsChooseEveryCommandAndOptionAheadOfAScript)
{
    std::set<std::string> chosen;
    std::set<std::string> names;
    const auto folder = RipUtil::filePath(std::string(TARNEX_SOURCE_DIR) + "/fuzz/corpus/CommandsFuzz");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(RipUtil::pathText(entry.path().filename()));
        const Bytes seed = TestSupport::readFile(RipUtil::pathText(entry.path()));
        const FuzzSupport::CommandFuzzInput input = FuzzSupport::splitCommandFuzzInput(seed);
        const Bytes file(input.file.begin(), input.file.end());
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        const std::string word = FuzzSupport::commandWords[input.command];
        for (const std::string& option : input.options) {
            chosen.insert(word + " " + option);
        }
        names.insert(input.name);
        if (input.twoInputs) {
            chosen.insert(word + " with two inputs");
        }

#if defined(_WIN32)
        // Windows names hold no control byte, are UTF-16 and end at no dot:
        // the names it cannot hold are left to the Linux run.
        if (std::string_view(input.name).find_first_of("\x1b\xff") != std::string_view::npos ||
            std::string_view(input.name).starts_with("..")) {
            continue;
        }
#endif
        TestSupport::TempDir dir;
        std::vector<std::string> args{word};
        args.insert(args.end(), input.options.begin(), input.options.end());
        if (input.command == 0) {
            args.insert(args.end(), {"-q", "-C", dir.file("out")});
        }
        args.push_back(dir.write(input.name, file));
        if (input.twoInputs) {
            args.push_back(dir.write(FuzzSupport::secondInputName, file));
        }
        const TestSupport::RunResult run = TestSupport::runTarnex(args);
        // Some seeds are cut short on purpose: they end with the status of damaged input.
        EXPECT_TRUE(run.status == 0 || run.status == 7) << run.err;
    }
    std::set<std::string> every{"extract with two inputs", "list with two inputs", "check with two inputs"};
    for (size_t command = 0; command < 3; ++command) {
        for (const char* option : FuzzSupport::commandFlags(command)) {
            every.insert(std::string(FuzzSupport::commandWords[command]) + " " + option);
        }
    }
    for (const char* option : {"-v", "-j2", "-k", "--salvage"}) {
        every.insert(std::string("extract ") + option);
    }
    every.insert("check --salvage");
    EXPECT_EQ(chosen, every);
    EXPECT_GE(names.size(), 5u);
    EXPECT_TRUE(names.contains("...si") && names.contains("INTRO"));
}
