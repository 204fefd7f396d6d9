#include "module/MediaChunks.h"

#include "frame/OutputNames.h"
#include "frame/RipLog.h"
#include "script/ChunkHeads.h"

#include <algorithm>

namespace LegoIsland {

int32_t mediaLength(const MxChChunk& chunk)
{
    // Comparing first keeps a negative size away from the subtraction, which could overflow. A
    // dataSize of 20 gives 6, one of 14 gives 0.
    return chunk.dataSize > mxChHeaderSize ? chunk.dataSize - mxChHeaderSize : 0;
}

namespace {

// The body's offset is taken as unsigned, so a head in the last bytes of a
// file near 2 GB, whose body offset wraps, lands at the end of the input.
int64_t mediaStart(const MxChChunk& chunk)
{
    return int64_t{static_cast<uint32_t>(chunk.bodyOffset())} + mxChHeaderSize;
}

} // namespace

void seekIntoMedia(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t mediaOffset)
{
    input.seekTo(mediaStart(chunk) + mediaOffset);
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

RipUtil::InputRun mediaRun(const RipUtil::RipInput& input, const MxChChunk& chunk)
{
    // Start is clamped before the length, so the bytes left are never negative. In an input of 100
    // bytes, 20 media bytes at 90 give {90, 10}, and a start of 120 gives {100, 0}.
    const int64_t start = std::min<int64_t>(mediaStart(chunk), input.size());
    return {start, std::min<int64_t>(mediaLength(chunk), input.size() - start)};
}

bool writeInputRuns(const std::string& name, RipUtil::RipInput& input, std::span<const RipUtil::InputRun> runs)
{
    RipUtil::OutputFile file(name);
    file.copyFromInput(input, runs);
    return file.close();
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
