#pragma once

#include "run/RipModule.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace RipUtil {

// "512 bytes", "1.2 KB", "3.0 MB", "1.5 GB": a size as the summary gives it.
std::string sizeText(uint64_t bytes);

// The spellings of the options that write animations, as the command line
// that started the run names them.
struct AnimationOptions {
    std::string_view gif;
    std::string_view flc;
    std::string_view phoneme;
};

// "2 animations skipped: --gif or --flc writes them": the animations the
// options left out and the options that write them; empty when none was.
std::string skippedAnimationsNote(const RunTally& tally, const AnimationOptions& options);

// What one input's extraction did, as its summary line tells it (without the
// line end): "IN: 12 files (3.0 MB) in FOLDER, 10 objects written, 1 skipped,
// 0 failed, 2 messages, 0.31 s". `input` and `folder` as messages show them.
std::string summaryLine(const std::string& input, uint64_t files, uint64_t bytes, const std::string& folder,
                        const RunTally& tally, uint64_t messages, double seconds);

} // namespace RipUtil
