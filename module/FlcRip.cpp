#include "module/AnimationFrames.h"
#include "module/Extractors.h"
#include "module/FrameDecoders.h"

namespace LegoIsland {

void ripFlc(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks)
{
    std::optional<Writers::PalettedImage> picture =
        writeFirstFrame(files, "flc", input, chunks, decodeByteRun);
    if (!picture) {
        return;
    }
    // Delta packets only name the cells that change, so each frame is applied
    // on top of the picture the frames before it left, and every file is a
    // whole picture.
    forEachLaterFrame(input, chunks, [&](const LaterFrame& frame, int32_t frameIndex) {
        decodeFlcDelta(frame.packets, *picture);
        writeFrame(*picture, files, "flc", frameIndex);
    });
}

} // namespace LegoIsland
