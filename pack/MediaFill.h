#pragma once

// The new data chunks of one object: what each of its old chunks becomes,
// filled from the new media as extraction will read it back.

#include "files/RipInput.h"
#include "catalogue/MediaChunks.h"
#include "pack/Rebuild.h"
#include "media/MediaReaders.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Pack {

// A data chunk to write: the 14-byte header of `headerOf` (an old chunk of
// the object), then the media pieces.
struct NewChunk {
    const LegoIsland::MxChChunk* headerOf = nullptr;
    std::vector<Piece> media;
    int64_t mediaLength = 0;
};

struct ObjectFill {
    enum class What {
        // The old chunk stays byte for byte.
        kept,
        // The old chunk's place takes `chunk`.
        rewritten,
        // The old chunk goes.
        dropped,
    };
    struct Slot {
        What what = What::kept;
        // For a kept chunk, only its media length.
        NewChunk chunk;
    };
    // One per old chunk, in file order.
    std::vector<Slot> slots;
    // New chunks that go right before the old last chunk, in order.
    std::vector<NewChunk> added;
    // Why the media cannot be spread over these chunks; empty when it can.
    std::string refusal;

    int64_t mediaBytes() const;
    int64_t chunkCount() const;
};

// The fills of the three kinds that can be put back; `chunks` holds at least
// three for a sound or an image, one for a video. Read from `input`: chunk
// 0's old media (for the bytes after the format block or the colour table
// that are kept), the byte before an image's rows and nothing else. New
// bytes are held by `plan`; `samples` and `video` must lie in bytes it holds.
ObjectFill fillSound(RipUtil::RipInput& input, Plan& plan, LegoIsland::ChunkList chunks,
                     const Writers::WaveContent& wave);
ObjectFill fillImage(RipUtil::RipInput& input, Plan& plan, LegoIsland::ChunkList chunks,
                     const Writers::BmpContent& bmp);
ObjectFill fillSmacker(RipUtil::RipInput& input, Plan& plan, LegoIsland::ChunkList chunks,
                       std::span<const uint8_t> video);

// The pieces of `length` bytes from `from` in the stretch `pieces` make.
std::vector<Piece> slicePieces(std::span<const Piece> pieces, int64_t from, int64_t length);

} // namespace Pack
