#include "catalogue/MediaChunks.h"

#include "files/OutputFile.h"
#include "files/Outputs.h"
#include "files/Exceptions.h"
#include "files/PrintableText.h"
#include "media/ImageSize.h"
#include "script/ChunkHeads.h"
#include "script/Format.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace LegoIsland {

int32_t mediaLength(const MxChChunk& chunk)
{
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

StillImageHeader readStillImageHeader(RipUtil::RipInput& input, const MxChChunk& first)
{
    using namespace StillImage;
    StillImageHeader header;
    header.width = static_cast<int32_t>(readMediaField(input, first, widthAt, 4));
    header.height = static_cast<int32_t>(readMediaField(input, first, heightAt, 4));
    header.planes = readMediaField(input, first, planesAt, 2);
    header.bitsPerPixel = readMediaField(input, first, bitsPerPixelAt, 2);
    header.imageSize = static_cast<int32_t>(readMediaField(input, first, imageSizeAt, 4));
    return header;
}

void checkStillImageHeader(const StillImageHeader& header)
{
    if (header.planes != 1) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::imageCompression);
    }
    if (header.bitsPerPixel != 8) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::imageBpp);
    }
    checkImageSize(header.width, header.height);
}

std::span<const uint8_t> readMedia(RipUtil::RipInput& input, const MxChChunk& chunk)
{
    seekIntoMedia(input, chunk, 0);
    return input.readAvailable(mediaLength(chunk));
}

RipUtil::InputRun mediaRun(const RipUtil::RipInput& input, const MxChChunk& chunk)
{
    const int64_t start = std::min<int64_t>(mediaStart(chunk), input.size());
    return {start, std::min<int64_t>(mediaLength(chunk), input.size() - start)};
}

bool writeJoinedMedia(RipUtil::OutputFile file, RipUtil::RipInput& input, const ChunkList& chunks)
{
    std::vector<RipUtil::InputRun> runs;
    runs.reserve(chunks.size());
    for (const MxChChunk* chunk : chunks) {
        runs.push_back(mediaRun(input, *chunk));
    }
    file.copyFrom(input.source(), runs);
    return file.close();
}

std::string reportUnwritten(RipUtil::RipLog& log, RipUtil::MessageStyle style, const RipUtil::Outputs& outputs,
                            const std::string& name)
{
    const std::optional<RipUtil::Outputs::Unwritten> unwritten = outputs.unwrittenOf(name);
    if (unwritten && unwritten->kept) {
        log.note("kept existing " + RipUtil::printablePath(name));
        return {};
    }
    std::string message = "Could not write file " + RipUtil::printablePath(name);
    if (style == RipUtil::MessageStyle::explained) {
        message = RipUtil::Outputs::failureLine(unwritten.value_or(RipUtil::Outputs::Unwritten{}),
                                                RipUtil::printablePath(name));
    }
    log.fileNotWritten(message);
    return message;
}

void reportUnwritten(bool written, RipUtil::RipLog& log, RipUtil::MessageStyle style, const RipUtil::Outputs& outputs,
                     const std::string& name)
{
    if (!written) {
        reportUnwritten(log, style, outputs, name);
    }
}

bool holdsLaterFrame(const MxChChunk& chunk)
{
    // The body as the chunk's total size gives it, pad byte included; a size
    // that wraps gives a body too small, or negative, to hold a frame.
    return chunk.bodySize() >= mxChHeaderSize + Animation::laterFrameMinimumMedia;
}

} // namespace LegoIsland
