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

Outputs::~Outputs()
{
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

OutputFile Outputs::make(const std::string& name, OutputFile::Counting counting, OutputFile::Naming naming, bool keeps)
{
    if (nowhere_) {
        return OutputFile(*this, FilePlacement::nowhere(name), counting, keeps);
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
