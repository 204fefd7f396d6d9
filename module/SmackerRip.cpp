#include "module/Extractors.h"

#include <vector>

namespace LegoIsland {

void ripSmacker(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks)
{
    // The video is embedded whole, cut into the media bytes of its chunks.
    std::vector<RipUtil::InputRun> runs;
    runs.reserve(chunks.size());
    for (const MxChChunk* chunk : chunks) {
        runs.push_back(mediaRun(input, *chunk));
    }
    const std::string name = objectFileName(outputBase, "smk", objectId, ".smk");
    reportUnwritten(writeInputRuns(name, input, runs), name);
}

} // namespace LegoIsland
