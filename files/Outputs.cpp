#include "files/Outputs.h"

#include "files/FilePath.h"
#include "files/UnfinishedNames.h"

#include <atomic>
#include <cassert>
#include <chrono>

namespace RipUtil {

Outputs::Outputs(const std::string& inputPath, uint64_t limitBytes, std::string limitText)
    : limit_(limitBytes), limitText_(std::move(limitText))
{
    if (!inputPath.empty()) {
        if (const std::optional<System::FileStatus> input = System::statusOf(inputPath, System::Links::follow)) {
            input_ = input->identity;
        }
    }
}

Outputs::~Outputs()
{
    assert(openFiles_ == 0 && "an output file outlived the run's outputs");
}

OutputFile Outputs::create(const std::string& name, OutputFile::Counting counting, OutputFile::Naming naming)
{
    return OutputFile(*this, name, counting, naming, false);
}

OutputFile Outputs::createLog(const std::string& name)
{
    return OutputFile(*this, name, OutputFile::Counting::uncounted, OutputFile::Naming::fromBase, true);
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

std::string Outputs::refusalAt(const std::string& name) const
{
    const std::optional<System::FileStatus> found = System::statusOf(name, System::Links::own);
    if (!found) {
        return {};
    }
    if (found->kind == System::FileKind::folder) {
        return "Is a directory";
    }
    if (found->kind == System::FileKind::other) {
        return "Not a regular file";
    }
    return denotesInput(name) ? "It is the input file" : std::string();
}

bool Outputs::denotesInput(const std::string& name) const
{
    // Identities, not texts: on Windows one file has many spellings (letter
    // case, short names, either slash, ".\\").
    if (!input_) {
        return false;
    }
    const std::optional<System::FileStatus> named = System::statusOf(name, System::Links::follow);
    return named && named->identity == *input_;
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

std::vector<uint8_t> Outputs::takeBlock()
{
    if (spares_.empty()) {
        std::vector<uint8_t> block;
        block.reserve(OutputFile::blockSize);
        return block;
    }
    std::vector<uint8_t> block = std::move(spares_.back());
    spares_.pop_back();
    return block;
}

void Outputs::returnBlock(std::vector<uint8_t>&& block)
{
    if (block.capacity() >= OutputFile::blockSize) {
        block.clear();
        spares_.push_back(std::move(block));
    }
}

std::string Outputs::temporaryName(const std::string& name)
{
    // The process, so that a later run can tell a name left behind from one
    // still being written, and a mix of a count and the clock: another run of
    // this process rarely draws the same.
    static std::atomic<uint64_t> drawn{0};
    uint64_t mixed = drawn.fetch_add(1) ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 20;
    mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9U;
    mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EBU;
    mixed ^= mixed >> 31;
    return folderOf(name) + UnfinishedNames::temporaryNameOf(System::processId(), mixed);
}

} // namespace RipUtil
