#include "files/HandedWrites.h"

#include "files/RipLog.h"
#include "files/System.h"
#include "files/WriterPool.h"

#include <atomic>

namespace RipUtil {

namespace {

// Runs of the process handing files over (with -j, several at once).
std::atomic<unsigned> handingRuns{0};

} // namespace

HandedWrites::HandedWrites(Outputs& outputs) : outputs_(outputs)
{
    WriterPool* pool = WriterPool::shared();
    if (pool == nullptr) {
        return;
    }
    // Runs and writers share the processors: where the runs alone take
    // them all (-j as large), a run gains nothing from handing its files
    // over and writes them itself.
    if (handingRuns.fetch_add(1) + 1 >= System::processorCount()) {
        handingRuns.fetch_sub(1);
        return;
    }
    handing_ = true;
    outputs.handTo(pool);
    RipLog::holdLinesWith([&outputs](std::function<void()>& line) { return outputs.holdBack(line); });
}

HandedWrites::~HandedWrites()
{
    if (!handing_) {
        return;
    }
    // Lines and files still waiting are told before the run's end is.
    outputs_.settle();
    RipLog::holdLinesWith({});
    outputs_.handTo(nullptr);
    handingRuns.fetch_sub(1);
}

} // namespace RipUtil
