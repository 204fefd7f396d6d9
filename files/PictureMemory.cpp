#include "files/PictureMemory.h"

#include "files/System.h"
#include "files/Exceptions.h"

#include <utility>

namespace RipUtil {

PictureMemory::PictureMemory(uint64_t limitBytes, std::string limitText)
    : limit_(limitBytes), limitText_(std::move(limitText))
{
}

PictureMemory::Share::~Share()
{
    if (memory_ != nullptr) {
        memory_->giveBack(bytes_);
    }
}

PictureMemory::Share::Share(Share&& other) noexcept
    : memory_(std::exchange(other.memory_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
{
}

PictureMemory::Share PictureMemory::take(uint64_t bytes, const std::string& what)
{
    if (bytes > limit_) {
        constexpr uint64_t mebibyte = uint64_t{1} << 20;
        const uint64_t mebibytes = bytes / mebibyte + (bytes % mebibyte != 0 ? 1 : 0);
        throw DefaultException(FailureKind::memoryLimit, "the pictures of " + what + " need " +
                                                             std::to_string(mebibytes) +
                                                             "M of memory, more than the limit of " + limitText_ +
                                                             "; raise it with --max-memory");
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    changed_.wait(lock, [&] { return serving_ == ticket && bytes <= limit_ - used_; });
    used_ += bytes;
    ++serving_;
    // The next in line may fit too.
    changed_.notify_all();
    return Share(this, bytes);
}

uint64_t PictureMemory::held() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return used_;
}

uint64_t PictureMemory::waiting() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return nextTicket_ - serving_;
}

void PictureMemory::giveBack(uint64_t bytes)
{
    // Freed, a picture smaller than the allocator's own mapping threshold
    // stays with the process, one in each thread's arena.
    constexpr uint64_t largePicture = uint64_t{4} << 20;
    if (bytes >= largePicture) {
        System::returnFreedMemory();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        used_ -= bytes;
    }
    changed_.notify_all();
}

} // namespace RipUtil
