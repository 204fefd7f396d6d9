#include "module/AnimationFrames.h"
#include "module/Extractors.h"
#include "module/FrameDecoders.h"

namespace LegoIsland {

void ripFlc(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks)
{
    std::optional<Writers::PalettedImage> picture =
        writeFirstFrame(outputBase, "flc", input, objectId, chunks, decodeByteRun);
    if (!picture) {
        return;
    }
    // Delta packets only name the cells that change, so each frame is applied
    // on top of the picture the frames before it left, and every file is a
    // whole picture.
    forEachLaterFrame(input, chunks, [&](const LaterFrame& frame, int32_t frameIndex) {
        decodeFlcDelta(frame.packets, *picture);
        writeFrame(*picture, frameFileName(outputBase, "flc", objectId, frameIndex));
    });
}

} // namespace LegoIsland
