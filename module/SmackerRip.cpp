#include "frame/OutputFile.h"
#include "module/Extractors.h"

namespace LegoIsland {

void ripSmacker(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks)
{
    // The video is embedded whole, cut into the media bytes of its chunks.
    const std::string name = objectFileName(outputBase, "smk", objectId, ".smk");
    RipUtil::OutputFile file(name);
    for (const MxChChunk* chunk : chunks) {
        file.write(readMedia(input, *chunk));
    }
    reportUnwritten(file.close(), name);
}

} // namespace LegoIsland
