#include "extract/Extractors.h"

namespace LegoIsland {

void ripSmacker(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks)
{
    // The video is embedded whole, cut into the media bytes of its chunks.
    const std::string name = files.name(mediaKindInfo(MediaKind::smackerVideo)->fileWord, mediaKindInfo(MediaKind::smackerVideo)->extension);
    files.note(name, writeJoinedMedia(files.create(name), input, chunks));
}

void ripRaw(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks)
{
    // Nothing is known of these bytes, so they are kept exactly as a video is.
    const std::string name = files.name("raw", ".bin");
    files.note(name, writeJoinedMedia(files.create(name), input, chunks));
}

} // namespace LegoIsland
