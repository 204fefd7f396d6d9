#include "extract/MediaExtractors.h"

#include "extract/Extractors.h"

#include <algorithm>
#include <string>

namespace LegoIsland {

namespace {

const MediaKindInfo& infoOf(MediaKind kind)
{
    return *mediaKindInfo(kind);
}

// The one file of a kind that is not an animation.
template <MediaKind kind>
Outcome oneFile(const ObjectFiles& files, const ChunkList&, const MediaRequest&)
{
    Outcome outcome;
    outcome.outputs.push_back(files.name(infoOf(kind).fileWord, infoOf(kind).extension));
    return outcome;
}

// An animation's frames, then its GIF, as the request asks.
template <MediaKind kind, bool MediaRequest::*frames>
Outcome animationFiles(const ObjectFiles& files, const ChunkList& chunks, const MediaRequest& request)
{
    Outcome outcome;
    if (chunks.size() < 2) {
        outcome.skipped = "no frames";
        return outcome;
    }
    const std::string_view word = infoOf(kind).fileWord;
    // Frame 1 comes from chunk 1, a later one from chunk k.
    const auto frame = [&](size_t k) { return files.frameName(word, static_cast<int32_t>(k)); };
    if (request.*frames) {
        outcome.outputs.push_back(frame(1));
        for (size_t k = 2; k + 1 < chunks.size(); ++k) {
            if (holdsLaterFrame(*chunks[k])) {
                outcome.outputs.push_back(frame(k));
            }
        }
    }
    if (request.gif) {
        outcome.outputs.push_back(files.name(word, ".gif"));
    }
    return outcome;
}

template <bool MediaRequest::*on>
bool off(const MediaRequest& request)
{
    return !(request.*on);
}

template <bool MediaRequest::*frames>
bool animationOff(const MediaRequest& request)
{
    return !(request.*frames) && !request.gif;
}

// clang-format off
constexpr MediaExtractor extractors[] = {
    {MediaKind::sound, off<&MediaRequest::sounds>,
     [](ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const MediaRequest& request, bool unwrittenEndsRun) {
         ripSound(files, input, chunks,
                  {.salvage = request.salvage, .unwrittenEndsRun = unwrittenEndsRun, .forceLoop = request.forceLoop,
                   .loopFadeLength = request.loopFadeLength, .loopFadeSilence = request.loopFadeSilence});
     },
     oneFile<MediaKind::sound>},
    {MediaKind::stillImage, off<&MediaRequest::stillImages>,
     [](ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const MediaRequest&, bool) {
         ripBitmap(files, input, chunks);
     },
     oneFile<MediaKind::stillImage>},
    {MediaKind::smackerVideo, off<&MediaRequest::smacker>,
     [](ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const MediaRequest&, bool) {
         ripSmacker(files, input, chunks);
     },
     oneFile<MediaKind::smackerVideo>},
    {MediaKind::flcAnimation, animationOff<&MediaRequest::flcFrames>,
     [](ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const MediaRequest& request, bool) {
         ripFlc(files, input, chunks, {.bmpSeries = request.flcFrames, .gif = request.gif});
     },
     animationFiles<MediaKind::flcAnimation, &MediaRequest::flcFrames>},
    {MediaKind::phonemeAnimation, animationOff<&MediaRequest::phonemeFrames>,
     [](ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const MediaRequest& request, bool) {
         ripPhoneme(files, input, chunks, {.bmpSeries = request.phonemeFrames, .gif = request.gif});
     },
     animationFiles<MediaKind::phonemeAnimation, &MediaRequest::phonemeFrames>},
};
// clang-format on

} // namespace

const MediaExtractor* extractorOf(MediaKind kind)
{
    const auto found = std::find_if(std::begin(extractors), std::end(extractors),
                                    [&](const MediaExtractor& extractor) { return extractor.kind == kind; });
    return found != std::end(extractors) ? found : nullptr;
}

} // namespace LegoIsland
