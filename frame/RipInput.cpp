#include "frame/RipInput.h"

#include "frame/ByteSource.h"

#include <algorithm>

namespace RipUtil {

RipInput::RipInput(std::string path, int32_t windowSize)
    : path_(std::move(path)), source_(openByteSource(path_, windowSize)), size_(source_->size())
{
}

RipInput::RipInput(std::string path, std::span<const uint8_t> bytes)
    : path_(std::move(path)), source_(memoryByteSource(path_, bytes)), size_(source_->size())
{
}

RipInput::~RipInput() = default;

int32_t RipInput::bringWindow(int32_t offset, int32_t count)
{
    const std::span<const uint8_t> bytes = source_->bring(offset, count);
    window_ = bytes.data();
    windowStart_ = offset;
    windowEnd_ = offset + static_cast<int32_t>(bytes.size());
    // Bytes lost since opening read as past the end from now on. The source
    // only ever ends at or after `offset`, so the position stays inside.
    size_ = source_->size();
    position_ = std::min(position_, size_);
    return std::min(count, windowEnd_ - offset);
}

int RipInput::sourceDescriptor() const
{
    return source_->descriptor();
}

int32_t RipInput::reopen()
{
    atEnd_ = false;
    position_ = 0;
    return position_;
}

} // namespace RipUtil
