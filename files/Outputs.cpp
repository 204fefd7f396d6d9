#include "files/Outputs.h"

#include <cassert>
#include <cstring>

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

OutputFile Outputs::create(const std::string& name, OutputFile::Counting counting)
{
    return OutputFile(*this, name, counting);
}

std::optional<Outputs::Unwritten> Outputs::unwrittenOf(const std::string& name) const
{
    const auto found = unwritten_.find(name);
    if (found == unwritten_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string Outputs::failureReason(const Unwritten& unwritten)
{
    // The one place that turns the system's error into words.
    return unwritten.error != 0 ? std::strerror(unwritten.error) : "Input/output error";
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

bool Outputs::charge(uint64_t count)
{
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
    return name + ".tarnex-" + std::to_string(System::processId()) + "-" + std::to_string(temporaries_++);
}

} // namespace RipUtil
