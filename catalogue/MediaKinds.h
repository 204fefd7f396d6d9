#pragma once

#include "script/Format.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace LegoIsland {

// What an object's media is: by its type code and, for a moving picture, by
// the first media bytes of its first data chunk.
enum class MediaKind {
    sound,
    stillImage,
    smackerVideo,
    flcAnimation,
    phonemeAnimation,
    // A type no extractor handles, or a moving picture without data chunks.
    unhandled,
    // Data chunks that no object describes.
    noObject,
};

// One kind of media that is extracted, as every room names it. The
// extractors, and the switches that leave a kind out, are extract/'s side of
// the same rows (MediaExtractors).
struct MediaKindInfo {
    MediaKind kind;
    // How an object is recognised as this kind: its type code and, for the
    // moving pictures, the tag its first data chunk's media holds at
    // `signatureAt`; the moving picture without a signature is the one that
    // none of the others' matches.
    ObjectType type;
    std::string_view signature;
    int32_t signatureAt;
    // Its one word, the same in the listing, the JSON, the page and the help.
    std::string_view word;
    // Its name in the compatible form's outputs.
    std::string_view text;
    // Its files: "-" + `fileWord` + "-<id>" + `extension` (an animation's
    // frames "-<id>-<frame>.bmp", its GIF "-<id>.gif").
    std::string_view fileWord;
    std::string_view extension;
};

// The kinds that are extracted, in the order an object's kind is told.
std::span<const MediaKindInfo> mediaKinds();

// The row of `kind`; nullptr for an unhandled kind and for data without an object.
const MediaKindInfo* mediaKindInfo(MediaKind kind);

} // namespace LegoIsland
