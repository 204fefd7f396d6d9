#include "files/RipInput.h"

namespace RipUtil {

// path_ is declared before source_, so it is already set when the source is opened with it.
RipInput::RipInput(std::string path, int32_t windowSize, const StatedLength& statedLength)
    : path_(std::move(path)), source_(openByteSource(path_, windowSize, statedLength))
{
}

RipInput::RipInput(std::string path, std::span<const uint8_t> bytes)
    : path_(std::move(path)), source_(memoryByteSource(path_, bytes))
{
}

RipInput::~RipInput() = default;

int32_t RipInput::rewind()
{
    atEnd_ = false;
    position_ = 0;
    return position_;
}

} // namespace RipUtil
