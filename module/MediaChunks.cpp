#include "module/MediaChunks.h"

#include "frame/OutputNames.h"

namespace LegoIsland {

int32_t mediaLength(const MxChChunk& chunk)
{
    return chunk.dataSize > mxChHeaderSize ? chunk.dataSize - mxChHeaderSize : 0;
}

void seekIntoBody(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t at)
{
    input.seekTo(int64_t{static_cast<uint32_t>(chunk.bodyOffset())} + at);
}

std::span<const uint8_t> readMedia(RipUtil::RipInput& input, const MxChChunk& chunk)
{
    seekIntoBody(input, chunk, mxChHeaderSize);
    return input.readAvailable(mediaLength(chunk));
}

std::string objectFileName(const std::string& base, const char* kind, int32_t objectId, const char* extension)
{
    return base + "-" + kind + "-" + RipUtil::intToText(objectId) + extension;
}

} // namespace LegoIsland
