#include "run/InputPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace RipUtil::Run {

namespace {

// The blocks of the inputs, printed whole and in command-line order as the
// runs on several threads complete them.
struct HeldBlocks {
    struct Block {
        std::ostringstream out;
        std::ostringstream err;
        ExitStatus status = ExitStatus::done;
        bool done = false;
    };
    std::vector<Block> blocks;
    std::mutex mutex;
    std::condition_variable completed;
};

} // namespace

void runPool(const Pool& pool, const std::function<InputRunner()>& makeRunner, const InputFinish& finish)
{
    const size_t count = pool.inputs;
    HeldBlocks held;
    held.blocks = std::vector<HeldBlocks::Block>(count);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        const InputRunner runner = makeRunner();
        for (size_t index = next++; index < count; index = next++) {
            HeldBlocks::Block& block = held.blocks[index];
            const ExitStatus inputStatus = runner(index, block.out, block.err);
            const std::lock_guard<std::mutex> lock(held.mutex);
            block.status = inputStatus;
            block.done = true;
            held.completed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    if (pool.threads > 1 || pool.showProgress) {
        for (size_t t = 0; t < pool.threads; ++t) {
            workers.emplace_back(work);
        }
    } else {
        work();
    }

    const auto start = std::chrono::steady_clock::now();
    // Length of the progress line on the terminal, 0 when none is shown.
    size_t progressShown = 0;
    for (size_t index = 0; index < count; ++index) {
        HeldBlocks::Block& block = held.blocks[index];
        {
            std::unique_lock<std::mutex> lock(held.mutex);
            while (!block.done) {
                held.completed.wait_for(lock, std::chrono::milliseconds(200));
                if (pool.showProgress && !block.done && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
                    const auto done = static_cast<size_t>(std::count_if(
                        held.blocks.begin(), held.blocks.end(), [](const HeldBlocks::Block& b) { return b.done; }));
                    const std::string progress = std::to_string(done) + " of " + std::to_string(count) +
                                                 " inputs done, " +
                                                 std::to_string(pool.filesWritten != nullptr ? pool.filesWritten->load() : 0) +
                                                 " files written";
                    // Blanks over what a longer line before left.
                    std::cerr << '\r' << progress << std::string(progressShown > progress.size() ? progressShown - progress.size() : 0, ' ')
                              << std::flush;
                    progressShown = std::max(progressShown, progress.size());
                }
            }
        }
        if (progressShown > 0) {
            // Cleared before a block, so no line ever starts after it.
            std::cerr << '\r' << std::string(progressShown, ' ') << '\r' << std::flush;
            progressShown = 0;
        }
        finish(index, block.out.str(), block.err.str(), block.status);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

} // namespace RipUtil::Run
