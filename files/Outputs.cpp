#include "files/Outputs.h"

#include <cassert>

namespace RipUtil {

Outputs::Outputs(const std::string& inputPath, uint64_t limitBytes, std::string limitText)
    : limit_(limitBytes), limitText_(std::move(limitText))
{
    if (!inputPath.empty()) {
        if (const std::optional<System::FileStatus> input = System::statusOf(inputPath, System::Links::follow)) {
            rules_.input = input->identity;
        }
    }
}

namespace {

// Bounds of what waits for the writer threads: about as many files as they
// write while the run makes a few, and memory well below what a run holds.
constexpr size_t mostHanded = 256;
constexpr uint64_t mostHandedBytes = uint64_t{32} << 20;
// Files sent to the writers at once.
constexpr size_t sentTogether = 16;

} // namespace

Outputs::~Outputs()
{
    settle();
    assert(openFiles_ == 0 && "an output file outlived the run's outputs");
}

OutputFile Outputs::create(const std::string& name, OutputFile::Counting counting, OutputFile::Naming naming)
{
    return make(name, counting, naming, false);
}

OutputFile Outputs::createLog(const std::string& name)
{
    return make(name, OutputFile::Counting::uncounted, OutputFile::Naming::fromBase, true);
}

OutputFile Outputs::createHanded(const std::string& name, bool fence)
{
    if (pool_ == nullptr || nowhere_ || (keepExisting_ && System::statusOf(name, System::Links::own)) ||
        handedNames_.contains(name)) {
        return create(name);
    }
    auto handed = std::make_shared<HandedFile>(FilePlacement(name, false), rules_);
    handed->fence = fence;
    return OutputFile(*this, std::move(handed));
}

void Outputs::handTo(WriterPool* pool)
{
    settle();
    pool_ = pool;
}

void Outputs::hand(std::shared_ptr<HandedFile> file, uint64_t bytes, uint64_t charged)
{
    handedBytes_ += file->held.capacity();
    ++handedNames_[file->placement.name()];
    file->after = lastFence_;
    if (file->fence) {
        lastFence_ = file;
    }
    unsent_.push_back(file);
    handed_.push_back({.file = std::move(file), .bytes = bytes, .charged = charged, .step = {}});
    if (unsent_.size() >= sentTogether) {
        send();
    }
    retireDone();
    if (handed_.size() > mostHanded || handedBytes_ > mostHandedBytes) {
        // Half of them at once: waking for each file as the writers finish
        // it would cost more than writing it.
        for (size_t retired = handed_.size() / 2; retired > 0; --retired) {
            retireFirst();
        }
        retireDone();
    }
}

bool Outputs::holdBack(std::function<void()>& step)
{
    if (handed_.empty() || retiring_) {
        return false;
    }
    handed_.push_back({.file = nullptr, .bytes = 0, .charged = 0, .step = std::move(step)});
    return true;
}

void Outputs::afterHanded(std::function<void()> step)
{
    if (!holdBack(step)) {
        step();
    }
}

void Outputs::retireDone()
{
    while (!handed_.empty() && (handed_.front().file == nullptr || handed_.front().file->done.load(std::memory_order_acquire))) {
        retireFirst();
    }
}

void Outputs::send()
{
    if (!unsent_.empty()) {
        for (const std::shared_ptr<HandedFile>& file : unsent_) {
            file->sent = true;
        }
        pool_->hand(unsent_);
        unsent_.clear();
    }
}

void Outputs::settle()
{
    while (!handed_.empty()) {
        retireFirst();
    }
}

void Outputs::retireFirst()
{
    Handed first = std::move(handed_.front());
    handed_.pop_front();
    if (first.file == nullptr) {
        retiring_ = true;
        try {
            first.step();
        } catch (...) {
            retiring_ = false;
            dropHanded();
            throw;
        }
        retiring_ = false;
        return;
    }
    if (!first.file->done.load(std::memory_order_acquire)) {
        send();
        pool_->waitFor(*first.file);
    }
    HandedFile& file = *first.file;
    const std::string& name = file.placement.name();
    handedBytes_ -= file.held.capacity();
    // Done, so no writer reads it any more: the chain of fences spans only
    // the files not yet told.
    file.after.reset();
    if (lastFence_ == first.file) {
        lastFence_.reset();
    }
    if (const auto named = handedNames_.find(name); named != handedNames_.end() && --named->second == 0) {
        handedNames_.erase(named);
    }
    if (file.placed) {
        noteWritten(name, first.bytes);
    } else {
        giveBack(first.charged);
        if (!file.placement.failure().empty()) {
            fileFailed(file.placement.failure());
        }
        // A file that failed only as it was given its name could not be
        // created there (a folder or a pipe holds the name, or it is the input).
        noteUnwritten(name, {.atCreate = !file.failedWriting,
                             .reason = file.placement.failure(),
                             .atReplace = file.placement.replaceRefused()});
    }
    if (file.held.capacity() >= OutputFile::blockSize) {
        file.held.clear();
        spares_.push_back(std::move(file.held));
    }
}

void Outputs::dropHanded()
{
    // Never sent, so no writer has them.
    unsent_.clear();
    for (const Handed& entry : handed_) {
        if (entry.file != nullptr) {
            giveBack(entry.charged);
            // They hold the input and the rules of this run.
            if (entry.file->sent) {
                pool_->waitFor(*entry.file);
            }
        }
    }
    handed_.clear();
    handedNames_.clear();
    handedBytes_ = 0;
    lastFence_.reset();
}

OutputFile Outputs::make(const std::string& name, OutputFile::Counting counting, OutputFile::Naming naming, bool keeps)
{
    // A name made again comes after the files handed over under it.
    if (!retiring_ && handedNames_.contains(name)) {
        settle();
    }
    if (nowhere_) {
        OutputFile file(*this, FilePlacement::nowhere(name), counting, keeps);
        if (showNowhere_) {
            file.showTo(showNowhere_());
        }
        return file;
    }
    FilePlacement placement(name, keeps);
    // Keeping what exists is the one case that asks about the name before
    // the file is made: nothing is written there at all.
    if (keepExisting_ && System::statusOf(name, System::Links::own)) {
        noteUnwritten(name, {.kept = true, .atCreate = false, .reason = {}});
        return OutputFile(*this, std::move(placement), counting, keeps);
    }
    placement.create(naming, rules_);
    if (!placement.isOpen()) {
        noteUnwritten(name, {.atCreate = true, .reason = placement.failure(), .atReplace = placement.replaceRefused()});
    }
    return OutputFile(*this, std::move(placement), counting, keeps);
}

std::optional<Outputs::Unwritten> Outputs::unwrittenOf(const std::string& name) const
{
    const auto found = unwritten_.find(name);
    if (found == unwritten_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string Outputs::failureLine(const Unwritten& unwritten, const std::string& shownName)
{
    const char* verb = unwritten.atReplace ? "cannot replace " : unwritten.atCreate ? "cannot create " : "cannot write ";
    return verb + shownName + ": " +
           (!unwritten.reason.empty() ? unwritten.reason : "Input/output error");
}

void Outputs::noteWritten(const std::string& name, uint64_t bytes)
{
    // A name that failed earlier and is now written must no longer be reported by unwrittenOf.
    unwritten_.erase(name);
    ++filesWritten_;
    bytesWritten_ += bytes;
    if (onWritten_) {
        onWritten_(name, bytes);
    }
}

void Outputs::giveBack(uint64_t count)
{
    if (sharedUsed_ != nullptr) {
        sharedUsed_->fetch_sub(count);
        return;
    }
    used_ -= count;
}

bool Outputs::charge(uint64_t count)
{
    if (sharedUsed_ != nullptr) {
        uint64_t used = sharedUsed_->load();
        do {
            if (count > limit_ - used) {
                return false;
            }
        } while (!sharedUsed_->compare_exchange_weak(used, used + count));
        return true;
    }
    if (count > limit_ - used_) {
        return false;
    }
    used_ += count;
    return true;
}

std::string Outputs::limitMessage() const
{
    return "output limit of " + limitText_ + " reached; raise it with --max-output";
}

std::vector<uint8_t> Outputs::fileOpened()
{
    ++openFiles_;
    if (nowhere_) {
        return {};
    }
    if (spares_.empty()) {
        std::vector<uint8_t> block;
        block.reserve(OutputFile::blockSize);
        return block;
    }
    std::vector<uint8_t> block = std::move(spares_.back());
    spares_.pop_back();
    return block;
}

void Outputs::fileClosed(std::vector<uint8_t>&& block)
{
    --openFiles_;
    if (block.capacity() >= OutputFile::blockSize) {
        block.clear();
        spares_.push_back(std::move(block));
    }
}

} // namespace RipUtil
