#pragma once

// Small, valid script files of every media kind: the starting points of the
// damaged-input tests and of the fuzzing corpus. Each is a few kilobytes at
// most and extracts without a message.

#include <cstdint>
#include <string>
#include <vector>

namespace ScriptBuild {

struct SeedFile {
    // Short, file-name-safe name of what the file holds ("still-image").
    std::string name;
    std::vector<uint8_t> bytes;
    // Media files a rip with every extractor on writes at least, named by
    // what follows the output base ("-wav-10.wav").
    std::vector<std::string> outputs;
};

// One file per media kind (sounds of two widths, a still image, a Smacker
// video, an FLC animation, a phoneme animation) and one composite object whose
// children are of several kinds, with a "RAND" child list and pad chunks.
std::vector<SeedFile> seedFiles();

// Media of an FLC animation of `width` x `height` in `frames` + 2 chunks: the
// FLIC header, the first frame with the palette, `frames` later frames and an
// unread last chunk.
std::vector<std::vector<uint8_t>> flcPayloads(uint16_t width, uint16_t height, int frames);

// The same layout for a phoneme animation: no FLC signature, and later frames
// that change a counted run of lines.
std::vector<std::vector<uint8_t>> phonemePayloads(uint16_t width, uint16_t height, int frames);

} // namespace ScriptBuild
