#include "catalogue/MediaKinds.h"

#include <algorithm>

namespace LegoIsland {

namespace {

// clang-format off
constexpr MediaKindInfo kinds[] = {
    // kind                       type                       signature  at                        word       text                 file word  extension
    {MediaKind::sound,            ObjectType::sound,         {},        0,                        "sound",   "sound",             "wav",     ".wav"},
    {MediaKind::stillImage,       ObjectType::stillImage,    {},        0,                        "image",   "still image",       "bmp",     ".bmp"},
    {MediaKind::smackerVideo,     ObjectType::movingPicture, Tag::SMK2, Smacker::signatureAt,     "smacker", "Smacker video",     "smk",     ".smk"},
    {MediaKind::flcAnimation,     ObjectType::movingPicture, Tag::BABL, Animation::flcSignatureAt, "flc",    "FLC animation",     "flc",     ".bmp"},
    {MediaKind::phonemeAnimation, ObjectType::movingPicture, {},        0,                        "phoneme", "phoneme animation", "phoneme", ".bmp"},
};
// clang-format on

} // namespace

std::span<const MediaKindInfo> mediaKinds()
{
    return kinds;
}

const MediaKindInfo* mediaKindInfo(MediaKind kind)
{
    const auto found = std::find_if(std::begin(kinds), std::end(kinds), [&](const MediaKindInfo& info) { return info.kind == kind; });
    return found != std::end(kinds) ? found : nullptr;
}

} // namespace LegoIsland
