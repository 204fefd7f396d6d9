#include "files/HandedWrites.h"

#include "files/RipLog.h"
#include "files/System.h"
#include "files/WriterPool.h"

#include <algorithm>
#include <atomic>

namespace RipUtil {

namespace {

// Runs of the process between their files' first and last (with -j,
// several at once), and of them those handing their files over.
std::atomic<unsigned> runsWriting{0};
std::atomic<unsigned> runsHanding{0};

} // namespace

HandedWrites::HandedWrites(Outputs& outputs, RipLog& log) : outputs_(outputs), log_(log)
{
    const unsigned runs = runsWriting.fetch_add(1) + 1;
    WriterPool* pool = WriterPool::shared();
    // Runs and writers share the processors: where the runs leave too few
    // for the writers (-j as large as the processors), a run gains nothing
    // from handing its files over and writes them itself. Nor where two
    // runs share the writers already: more would wait on them, as the
    // writers copy the bytes of every large file (-j 8 of eight 256 MB
    // inputs took 1.6 times as long with every run handing).
    if (pool == nullptr || runs + pool->writers() > System::processorCount()) {
        return;
    }
    if (runsHanding.fetch_add(1) + 1 > std::max(1U, pool->writers() / 2)) {
        runsHanding.fetch_sub(1);
        return;
    }
    handing_ = true;
    outputs.handTo(pool);
    log_.holdLinesWith([&outputs](std::function<void()>& line) { return outputs.holdBack(line); });
}

HandedWrites::~HandedWrites()
{
    if (handing_) {
        // Lines and files still waiting are told before the run's end is.
        outputs_.settle();
        log_.holdLinesWith({});
        outputs_.handTo(nullptr);
        runsHanding.fetch_sub(1);
    }
    runsWriting.fetch_sub(1);
}

} // namespace RipUtil
