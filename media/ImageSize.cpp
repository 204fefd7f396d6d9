#include "media/ImageSize.h"

#include "files/Exceptions.h"

#include <limits>

#ifndef TARNEX_IMAGE_CELL_LIMIT
#define TARNEX_IMAGE_CELL_LIMIT 2147483647
#endif

namespace LegoIsland {

int64_t imageCellLimit()
{
    static_assert(TARNEX_IMAGE_CELL_LIMIT > 0 && TARNEX_IMAGE_CELL_LIMIT <= std::numeric_limits<int32_t>::max());
    return TARNEX_IMAGE_CELL_LIMIT;
}

void checkImageSize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0 || int64_t{width} * height > imageCellLimit()) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::imageSize);
    }
}

} // namespace LegoIsland
