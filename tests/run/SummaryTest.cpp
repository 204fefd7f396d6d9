#include "run/InputPool.h"
#include "run/Summary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using RipUtil::ExitStatus;

TEST(Summary, SizesInTheSummary)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},          {1023, "1023 bytes"},      {1024, "1.0 KB"},
        {1258291, "1.2 MB"},     {uint64_t{3} << 30, "3.0 GB"}, {uint64_t{5} << 40, "5120.0 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(RipUtil::sizeText(bytes), text);
    }
}

// Inputs that complete out of order on several threads are handed on whole
// and in input order, each with its own status, and every thread runs with
// a runner of its own.
TEST(InputPool, BlocksComeWholeInInputOrder)
{
    constexpr size_t inputs = 6;
    std::atomic<size_t> completed{0};
    std::atomic<size_t> runners{0};
    const auto makeRunner = [&]() -> RipUtil::Run::InputRunner {
        ++runners;
        return [&](size_t index, std::ostringstream& out, std::ostringstream& err) {
            // The first input waits until every other one has completed.
            while (index == 0 && completed.load() < inputs - 1) {
                std::this_thread::yield();
            }
            out << "out " << index << '\n';
            err << "err " << index << '\n';
            ++completed;
            return index % 2 == 0 ? ExitStatus::done : ExitStatus::damagedInput;
        };
    };
    std::vector<std::pair<size_t, std::string>> finished;
    RipUtil::Run::runPool({.inputs = inputs, .threads = 3, .showProgress = false, .filesWritten = nullptr}, makeRunner,
                          [&](size_t index, const std::string& out, const std::string& err, ExitStatus status) {
                              finished.emplace_back(index, out + err + (status == ExitStatus::done ? "0" : "7"));
                          });
    ASSERT_EQ(finished.size(), inputs);
    for (size_t index = 0; index < inputs; ++index) {
        EXPECT_EQ(finished[index].first, index);
        EXPECT_EQ(finished[index].second, "out " + std::to_string(index) + "\nerr " + std::to_string(index) + "\n" +
                                              (index % 2 == 0 ? "0" : "7"));
    }
    EXPECT_EQ(runners.load(), 3u);
}
