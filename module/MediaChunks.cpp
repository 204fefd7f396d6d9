#include "module/MediaChunks.h"

#include "frame/OutputNames.h"
#include "frame/RipLog.h"
#include "script/ChunkHeads.h"

namespace LegoIsland {

int32_t mediaLength(const MxChChunk& chunk)
{
    return chunk.dataSize > mxChHeaderSize ? chunk.dataSize - mxChHeaderSize : 0;
}

void seekIntoMedia(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t mediaOffset)
{
    input.seekTo(int64_t{static_cast<uint32_t>(chunk.bodyOffset())} + mxChHeaderSize + mediaOffset);
}

uint32_t readMediaField(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t mediaOffset, int count)
{
    seekIntoMedia(input, chunk, mediaOffset);
    return readUInt(input, count);
}

std::span<const uint8_t> readMedia(RipUtil::RipInput& input, const MxChChunk& chunk)
{
    seekIntoMedia(input, chunk, 0);
    return input.readAvailable(mediaLength(chunk));
}

void reportUnwritten(bool written, const std::string& name)
{
    if (!written) {
        RipUtil::RipLog::error("Could not write file " + name);
    }
}

std::string objectFileName(const std::string& base, const char* kind, int32_t objectId, const char* extension)
{
    return base + "-" + kind + "-" + RipUtil::intToText(objectId) + extension;
}

} // namespace LegoIsland
