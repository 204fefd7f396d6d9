#include "module/MediaChunks.h"

#include "frame/OutputFile.h"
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

bool writeJoinedMedia(const std::string& name, RipUtil::RipInput& input, const ChunkList& chunks)
{
    RipUtil::OutputFile file(name);
    for (const MxChChunk* chunk : chunks) {
        file.write(readMedia(input, *chunk));
    }
    return file.close();
}

std::string unwrittenMessage(const std::string& name)
{
    return "Could not write file " + name;
}

void reportUnwritten(bool written, const std::string& name)
{
    if (!written) {
        RipUtil::RipLog::error(unwrittenMessage(name));
    }
}

} // namespace LegoIsland
