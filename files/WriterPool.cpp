#include "files/WriterPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace RipUtil {

namespace {

// More writers into one folder do not make files faster.
constexpr unsigned mostWriters = 4;
// Pieces of the input this long are copied by the kernel from file to file.
constexpr uint64_t kernelCopyFrom = uint64_t{64} << 10;
// The stretch of the input a writer reads at once for the short pieces.
constexpr size_t windowSize = size_t{1} << 20;
// The most pieces of memory written by one gathering write.
constexpr size_t gatherLimit = 1000;
// Times a writer looks again at a fence before it sleeps until it is done.
constexpr int fenceSpins = 200;

// Fills one handed file, the pieces in order: short pieces of the input
// through a window of it, in gathering writes with the bytes in memory.
class Filler {
public:
    explicit Filler(HandedFile& file) : file_(file)
    {
        for (const HandedFile::Piece& piece : file.pieces) {
            if (piece.fromInput) {
                inputEnd_ = std::max(inputEnd_, piece.offset + piece.length);
            }
        }
    }

    void fill()
    {
        for (const HandedFile::Piece& piece : file_.pieces) {
            if (file_.placement.failed()) {
                return;
            }
            if (!piece.fromInput) {
                gather({file_.held.data() + piece.offset, static_cast<size_t>(piece.length)});
            } else {
                copyFromInput(piece.offset, piece.length);
            }
        }
        writeGathered();
    }

private:
    void gather(std::span<const uint8_t> bytes)
    {
        if (bytes.empty()) {
            return;
        }
        if (!System::gathersWrites()) {
            if (!file_.placement.failed() && !System::writeAll(file_.placement.file(), bytes.data(), bytes.size())) {
                file_.placement.failedCall();
            }
            return;
        }
        gathered_.push_back(bytes);
        if (gathered_.size() >= gatherLimit) {
            writeGathered();
        }
    }

    void writeGathered()
    {
        if (!gathered_.empty() && !file_.placement.failed() &&
            !System::writeGathered(file_.placement.file(), gathered_)) {
            file_.placement.failedCall();
        }
        gathered_.clear();
    }

    void copyFromInput(uint64_t offset, uint64_t length)
    {
        uint64_t done = 0;
        if (length >= kernelCopyFrom) {
            writeGathered();
            bool copying = true;
            while (copying && done < length && !file_.placement.failed()) {
                const System::Copied copied =
                    System::copyRange(*file_.input, offset + done, file_.placement.file(), length - done);
                switch (copied.outcome) {
                case System::Copied::Outcome::copied:
                    done += copied.bytes;
                    break;
                case System::Copied::Outcome::failed:
                    file_.placement.failedCall();
                    break;
                case System::Copied::Outcome::sourceEnded:
                case System::Copied::Outcome::refused:
                    copying = false;
                    break;
                }
            }
        }
        while (done < length && !file_.placement.failed()) {
            const uint64_t at = offset + done;
            if (at < windowStart_ || at >= windowStart_ + windowHeld_) {
                // Bytes gathered from the window must reach the file before it moves.
                writeGathered();
                // No further than this file's pieces reach: most files are small.
                const uint64_t wanted = std::max(length - done, inputEnd_ > at ? inputEnd_ - at : 0);
                windowHeld_ = System::readAt(*file_.input, at, window(),
                                             static_cast<size_t>(std::min<uint64_t>(wanted, windowSize)));
                windowStart_ = at;
                if (windowHeld_ == 0) {
                    break;
                }
            }
            const uint64_t inWindow = std::min(length - done, windowStart_ + windowHeld_ - at);
            gather({window() + (at - windowStart_), static_cast<size_t>(inWindow)});
            done += inWindow;
        }
        // Lost bytes of the input: zeros keep the file as long as its header says.
        static constexpr uint8_t zeros[4096] = {};
        while (done < length && !file_.placement.failed()) {
            const auto piece = static_cast<size_t>(std::min<uint64_t>(length - done, sizeof zeros));
            writeGathered();
            if (!System::writeAll(file_.placement.file(), zeros, piece)) {
                file_.placement.failedCall();
            }
            done += piece;
        }
    }

    // The writer's window: one per thread, kept for its next files.
    static uint8_t* window()
    {
        thread_local const std::unique_ptr<uint8_t[]> bytes(new uint8_t[windowSize]);
        return bytes.get();
    }

    HandedFile& file_;
    std::vector<std::span<const uint8_t>> gathered_;
    uint64_t windowStart_ = 0;
    size_t windowHeld_ = 0;
    // Where the last piece of the input this file copies ends.
    uint64_t inputEnd_ = 0;
};

} // namespace

namespace {

// Whether the fence before `file`, if any, took its name: waited for, as
// the file may take its own only after it.
bool fenceHeld(HandedFile& file, WriterPool* pool)
{
    if (file.after == nullptr) {
        return true;
    }
    // The fence is most often being named by another writer at this moment:
    // a short spin costs less than sleeping and being woken.
    for (int spin = 0; spin < fenceSpins && !file.after->done.load(std::memory_order_acquire); ++spin) {
        std::this_thread::yield();
    }
    if (pool != nullptr) {
        pool->waitFor(*file.after);
    }
    return file.after->done.load(std::memory_order_acquire) && file.after->placed;
}

} // namespace

void writeHandedFile(HandedFile& file, WriterPool* pool)
{
    if (file.after != nullptr) {
        // Behind a fence the file shows no name of its own yet: written at
        // its name (where neither an unnamed file nor a temporary name can
        // be made), it is begun only once the fence holds.
        PlacementRules unnamedOnly = *file.rules;
        unnamedOnly.wholeFilesOnly = true;
        file.placement.create(FilePlacement::Naming::fromBase, unnamedOnly);
        if (!file.placement.isOpen()) {
            if (!fenceHeld(file, pool)) {
                return;
            }
            file.placement = FilePlacement(file.placement.name(), false);
            file.placement.create(FilePlacement::Naming::fromBase, *file.rules);
        }
    } else {
        file.placement.create(FilePlacement::Naming::fromBase, *file.rules);
    }
    file.created = file.placement.isOpen();
    if (!file.created) {
        return;
    }
    Filler(file).fill();
    if (file.placement.failed()) {
        file.failedWriting = true;
        file.placement.discard();
        return;
    }
    if (!fenceHeld(file, pool)) {
        // Dropped with no name: a temporary name, if it has one, goes.
        file.placement.discard();
        return;
    }
    file.placed = file.placement.place(*file.rules) && !file.placement.failed();
}

struct WriterPool::State {
    std::mutex lock;
    // Wakes writers when a file is handed over.
    std::condition_variable handed;
    // Wakes the runs' threads when a file is done.
    std::condition_variable finished;
    std::deque<std::shared_ptr<HandedFile>> queue;
    std::vector<std::thread> writers;
};

namespace {

std::atomic<bool> writersOff{false};

} // namespace

void WriterPool::switchOff(bool off)
{
    writersOff.store(off);
}

WriterPool* WriterPool::shared()
{
    static WriterPool* const pool = [] {
        const unsigned processors = System::processorCount();
        // One processor is the run's own. One writer beside it makes many
        // small files slower than the run alone (measured: 100,000 objects
        // 3.8 s against 3.0), two make them faster (2.0 s), four fastest
        // (1.4 s). Where files get a name only through a rename (Windows),
        // the writers would wait on the folder as the run does.
        if (processors < 3 || !System::namesFilesWhenComplete()) {
            return static_cast<WriterPool*>(nullptr);
        }
        // Kept for the life of the process: its threads wait for files until it ends.
        return new WriterPool(std::min(processors - 1, mostWriters));
    }();
    return writersOff.load() ? nullptr : pool;
}

WriterPool::WriterPool(unsigned threads) : state_(std::make_unique<State>())
{
    for (unsigned i = 0; i < threads; ++i) {
        state_->writers.emplace_back([this] { work(); });
        state_->writers.back().detach();
    }
}

unsigned WriterPool::writers() const
{
    return static_cast<unsigned>(state_->writers.size());
}

void WriterPool::hand(std::span<const std::shared_ptr<HandedFile>> files)
{
    {
        const std::lock_guard<std::mutex> held(state_->lock);
        state_->queue.insert(state_->queue.end(), files.begin(), files.end());
    }
    if (files.size() == 1) {
        state_->handed.notify_one();
    } else {
        state_->handed.notify_all();
    }
}

void WriterPool::waitFor(HandedFile& file)
{
    if (file.done.load(std::memory_order_acquire)) {
        return;
    }
    std::unique_lock<std::mutex> held(state_->lock);
    file.awaited = true;
    state_->finished.wait(held, [&file] { return file.done.load(std::memory_order_acquire); });
}

void WriterPool::work()
{
    for (;;) {
        std::shared_ptr<HandedFile> file;
        {
            std::unique_lock<std::mutex> held(state_->lock);
            state_->handed.wait(held, [this] { return !state_->queue.empty(); });
            file = std::move(state_->queue.front());
            state_->queue.pop_front();
        }
        writeHandedFile(*file, this);
        bool awaited = false;
        {
            // Under the lock, so that a thread about to wait cannot miss it.
            const std::lock_guard<std::mutex> held(state_->lock);
            file->done.store(true, std::memory_order_release);
            awaited = file->awaited;
        }
        if (awaited) {
            state_->finished.notify_all();
        }
    }
}

} // namespace RipUtil
