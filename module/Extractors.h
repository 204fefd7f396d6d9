#pragma once

#include "frame/RipInput.h"
#include "module/MediaChunks.h"

#include <cstdint>
#include <string>

namespace LegoIsland {

class LegoIslandRip;

// Each extractor writes one object of the script file, reading the object's
// data chunks (`chunks`, file order, at least one) back from `input` by their
// offsets, and naming its files `outputBase` + a suffix of its kind. None of
// them relies on where the input is left, or leaves it anywhere in particular.

// One sound as "-wav-<id>.wav": the first chunk holds the format, the chunks
// between the first and the last hold the samples. With the module's
// forceWaveLoop the sound gets a looped, fading tail. Throws
// DefaultException "error writing to file" when the file cannot be written,
// "loop tail too long" when the tail would make the sound too large.
void ripSound(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks,
              const LegoIslandRip& module);

// One Smacker video as "-smk-<id>.smk": the media bytes of every chunk,
// joined. A file that cannot be written gives an ERROR line.
void ripSmacker(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks);

// One still image as "-bmp-<id>.bmp" from the bitmap header and colour table in
// the first chunk and the rows in the chunks between the first and the last.
// Throws DefaultException "unexpected image compression" (planes not 1),
// "unexpected image bpp" (not 8 bits) or "unexpected image size" (negative or
// too many cells) before writing anything.
void ripBitmap(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks);

// The frames of an FLC animation as "-flc-<id>-<frame>.bmp".
void ripFlc(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks);

// The frames of a phoneme (face texture) animation as "-phoneme-<id>-<frame>.bmp".
void ripPhoneme(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks);

} // namespace LegoIsland
