#pragma once

#include <cstdint>

namespace LegoIsland {

// The most cells a picture may have: 2^31 - 1, the largest count the image
// type can hold. Fuzzing builds lower it (TARNEX_IMAGE_CELL_LIMIT) so that one
// damaged header cannot spend seconds and gigabytes on a legal but empty picture.
int64_t imageCellLimit();

// Throws RipUtil::DefaultException "unexpected image size" when a picture of
// `width` x `height` cells cannot be made: a negative side, or more cells than
// imageCellLimit(). Extractors call it before they write anything.
void checkImageSize(int32_t width, int32_t height);

} // namespace LegoIsland
