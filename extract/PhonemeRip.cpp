#include "extract/AnimationFrames.h"
#include "extract/Extractors.h"
#include "media/FrameDecoders.h"

namespace LegoIsland {

namespace {

// The magnitude of the line offset word read as a signed 16-bit number.
int32_t lineOffsetMagnitude(uint32_t word)
{
    const auto offset = static_cast<int16_t>(static_cast<uint16_t>(word));
    return offset < 0 ? -int32_t{offset} : offset;
}

} // namespace

void ripPhoneme(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, AnimationForms forms)
{
    // Each frame changes the current picture and the whole picture is written.
    // (Decoding onto a working copy and copying it back, which is what the
    // frames describe, gives the same cells: the packets only write.)
    ripAnimation(files, mediaKindInfo(MediaKind::phonemeAnimation)->fileWord, input, chunks, forms, decodeByteRunBottomUp,
                 [](const LaterFrame& frame, Writers::PalettedImage& current) {
                     // The offset counts rows from the bottom of the picture up to the first changed line.
                     const int32_t lowestRow =
                         current.height() - frame.lineCount - lineOffsetMagnitude(frame.lineOffsetWord);
                     return decodePhonemeDelta(frame.packets, frame.lineCount, lowestRow, current);
                 });
}

} // namespace LegoIsland
