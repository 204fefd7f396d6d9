#include "run/Summary.h"

#include <cstdio>
#include <iterator>

namespace RipUtil {

std::string sizeText(uint64_t bytes)
{
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    constexpr const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string skippedAnimationsNote(const RunTally& tally, const AnimationOptions& spelt)
{
    const uint64_t skipped = tally.flcSkipped + tally.phonemeSkipped;
    if (skipped == 0) {
        return {};
    }
    const std::string gif(spelt.gif);
    const std::string flc(spelt.flc);
    const std::string phoneme(spelt.phoneme);
    const std::string options = tally.phonemeSkipped == 0 ? gif + " or " + flc
                                : tally.flcSkipped == 0   ? gif + " or " + phoneme
                                                          : gif + ", or " + flc + " and " + phoneme + ",";
    return std::to_string(skipped) + (skipped == 1 ? " animation skipped: " : " animations skipped: ") + options +
           (skipped == 1 ? " writes it" : " writes them");
}

std::string summaryLine(const std::string& input, uint64_t files, uint64_t bytes, const std::string& folder,
                        const RunTally& tally, uint64_t messages, double seconds)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    return input + ": " + std::to_string(files) + " files (" + sizeText(bytes) + ") in " + folder + ", " +
           std::to_string(tally.objectsWritten) + " objects written, " + std::to_string(tally.skipped) +
           " skipped, " + std::to_string(tally.failed) + " failed, " + std::to_string(messages) + " messages, " +
           time;
}

} // namespace RipUtil
