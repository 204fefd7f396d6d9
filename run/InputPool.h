#pragma once

#include "run/ExitStatus.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace RipUtil::Run {

// How several inputs are run.
struct Pool {
    size_t inputs = 0;
    // At most one thread an input.
    size_t threads = 1;
    // A person watches standard error: after a second, a progress line is
    // drawn there while the next input's block is awaited, and cleared before
    // the block is printed. Then even one thread runs apart from the caller's.
    bool showProgress = false;
    // Files completed by every input's run so far, for the progress line.
    const std::atomic<uint64_t>* filesWritten = nullptr;
};

// Runs the input `index`, its lines for standard output on `out` and the
// others on `err`, and returns its status. Called on the thread that made it.
using InputRunner = std::function<ExitStatus(size_t index, std::ostringstream& out, std::ostringstream& err)>;
// Takes an input's lines, whole, and its status.
using InputFinish = std::function<void(size_t index, const std::string& out, const std::string& err, ExitStatus)>;

// Runs the pool's inputs, each thread with a runner of its own (made by
// `makeRunner` on that thread, so what it holds is the thread's), taking the
// inputs in order as threads come free. Each input's lines are held and
// handed to `finish` whole and in input order as the runs complete them, so
// lines of different inputs never mix.
void runPool(const Pool& pool, const std::function<InputRunner()>& makeRunner, const InputFinish& finish);

} // namespace RipUtil::Run
