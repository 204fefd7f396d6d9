#pragma once

// Readers of the ordinary media files the program writes (and that editors
// write back): a PCM WAV, an 8-bit BMP and a Smacker video. They read a whole
// file held in memory, never past its end, and either fill their record or
// say which rule the file breaks, in a short fixed text that names the rule
// ("not 8 or 16 bits per sample"); an empty text means the file was read.

#include "media/BmpLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Writers {

// What a file's first bytes make it; told by content, never by a name.
enum class MediaFileKind {
    // "RIFF", a size, "WAVE".
    wave,
    // "BM".
    bmp,
    // "SMK2".
    smacker,
    unknown,
};

MediaFileKind mediaFileKindOf(std::span<const uint8_t> bytes);

// A PCM sound: format 1, or the extensible format with the PCM sub-format;
// 8 or 16 bits a sample, any channel count and rate, a block alignment of
// channels x bits / 8 and whole frames of samples. Chunks other than "fmt "
// and "data" are passed over.
struct WaveContent {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    // channels x bits / 8 x rate; a rate for which that does not fit 32 bits is refused.
    uint32_t bytesPerSecond = 0;
    // The sample bytes as stored, inside the bytes read.
    std::span<const uint8_t> samples;
};

// Fills `content` from the WAV file `bytes`; the samples point into `bytes`.
// Returns the empty text, or the rule broken:
//   "not a RIFF WAVE file", "no fmt chunk", "fmt chunk too short",
//   "not PCM (format 1 or extensible PCM)", "not 8 or 16 bits per sample",
//   "no channels", "block alignment is not channels x bits / 8",
//   "bytes per second do not fit 32 bits", "no data chunk",
//   "data chunk runs past the end of the file", "data is not whole frames".
std::string_view readWave(std::span<const uint8_t> bytes, WaveContent& content);

// An 8-bit uncompressed picture: any information header of 40 bytes or more,
// a colour table of at most 256 entries, rows bottom-up (a positive height)
// or top-down (a negative one).
struct BmpContent {
    int32_t width = 0;
    int32_t height = 0;
    // The colour table as stored, 4 bytes an entry (blue, green, red,
    // reserved); entries past `colourCount` are zero.
    std::array<uint8_t, BmpLayout::colourCount * BmpLayout::colourEntrySize> colourTable{};
    int32_t colourCount = 0;
    // The picture, top row first, `width` bytes a row.
    std::vector<uint8_t> pixels;
};

// The most cells a picture read here may have: the most a picture of the
// program may have.
constexpr int64_t bmpCellLimit = 2147483647;

// Fills `content` from the BMP file `bytes`. Returns the empty text, or:
//   "not a BMP file", "information header shorter than 40 bytes",
//   "information header runs past the end of the file", "planes is not 1", "not 8 bits per pixel", "compressed",
//   "more than 256 colours", "colour table runs past the end of the file",
//   "negative width", "picture too large", "pixel rows run past the end of the file".
std::string_view readBmp(std::span<const uint8_t> bytes, BmpContent& content);

// The empty text for a file that begins "SMK2", else "does not begin with SMK2".
// Nothing else of a video is looked at: it is stored as it is.
std::string_view checkSmacker(std::span<const uint8_t> bytes);

} // namespace Writers
