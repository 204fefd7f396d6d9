#include "extract/AnimationFrames.h"
#include "extract/Extractors.h"
#include "media/FrameDecoders.h"

namespace LegoIsland {

void ripFlc(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, AnimationForms forms)
{
    // Delta packets only name the cells that change, so each frame is applied
    // on top of the picture the frames before it left, and every file is a
    // whole picture.
    ripAnimation(files, mediaKindInfo(MediaKind::flcAnimation)->fileWord, input, chunks, forms, decodeByteRun,
                 [](const LaterFrame& frame, Writers::PalettedImage& picture) {
                     return decodeFlcDelta(frame.packets, picture);
                 });
}

} // namespace LegoIsland
