#include "frame/Exceptions.h"
#include "module/Extractors.h"
#include "module/LegoIslandRip.h"
#include "script/ChunkHeads.h"
#include "writers/WaveWriter.h"

#include <limits>
#include <vector>

namespace LegoIsland {

namespace {

// Offset of the channel count in the first chunk's body: after the 14-byte
// data chunk header and the 2-byte format code of the wave format block.
constexpr int32_t channelsAt = mxChHeaderSize + 2;
// Bytes per second and block alignment lie between the rate and the width.
constexpr int32_t unusedFormatBytes = 6;

} // namespace

void ripSound(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks,
              const LegoIslandRip& module)
{
    Writers::WaveData wave;
    wave.signedness = RipUtil::Signedness::unsignedValue;
    wave.byteOrder = RipUtil::ByteOrder::little;

    seekIntoBody(input, *chunks.front(), channelsAt);
    wave.channels = static_cast<int32_t>(readUInt(input, 2));
    wave.sampleRate = static_cast<int32_t>(readUInt(input, 4));
    input.skip(unusedFormatBytes);
    wave.bitsPerSample = static_cast<int32_t>(readUInt(input, 2));

    // The last chunk carries no samples.
    std::vector<std::span<const uint8_t>> pieces;
    int64_t byteCount = 0;
    for (size_t k = 1; k + 1 < chunks.size(); ++k) {
        wave.signedness =
            wave.bitsPerSample == 16 ? RipUtil::Signedness::signedValue : RipUtil::Signedness::unsignedValue;
        pieces.push_back(readMedia(input, *chunks[k]));
        byteCount += static_cast<int64_t>(pieces.back().size());
    }

    const std::string name = objectFileName(outputBase, "wav", objectId, ".wav");
    if (!module.forceWaveLoop || !Writers::canFormLoop(wave, byteCount)) {
        // Written straight from the input's bytes: a sound costs no memory of its own.
        Writers::writeWave(name, wave, pieces);
        return;
    }
    if (byteCount > std::numeric_limits<int32_t>::max()) {
        throw RipUtil::DefaultException("loop tail too long");
    }
    wave.samples.reserve(static_cast<size_t>(byteCount));
    for (const auto& piece : pieces) {
        wave.samples.insert(wave.samples.end(), piece.begin(), piece.end());
    }
    wave.byteCount = static_cast<int32_t>(byteCount);
    // The whole sound is the loop.
    Writers::extendLoop(0, wave.byteCount / (wave.bitsPerSample / 8), module.loopFadeLen, module.loopFadeSil, wave);
    Writers::writeWave(name, wave);
}

} // namespace LegoIsland
