#include "module/LegoIslandRip.h"

#include "frame/Bytes.h"
#include "frame/RipLog.h"

#include <array>
#include <cstdint>

namespace LegoIsland {

using RipUtil::RipInput;
using RipUtil::RipLog;
using RipUtil::RipSettings;

LegoIslandRip::LegoIslandRip() : RipModule("LEGO Island", "Ripper for LEGO Island scripts") {}

void LegoIslandRip::parseModuleOptions(const RipSettings& settings)
{
    struct Flag {
        const char* text;
        void (*apply)(LegoIslandRip&);
    };
    static const Flag flags[] = {
        {"--nolog", [](LegoIslandRip& m) { m.logEnabled = false; }},
        {"--enable_report", [](LegoIslandRip& m) { m.reportEnabled = true; }},
        {"--nosmacker", [](LegoIslandRip& m) { m.smackerEnabled = false; }},
        {"--nobmap", [](LegoIslandRip& m) { m.bmapEnabled = false; }},
        {"--nowave", [](LegoIslandRip& m) { m.waveEnabled = false; }},
        {"--smackeronly",
         [](LegoIslandRip& m) {
             m.smackerEnabled = true;
             m.partialFlcEnabled = m.bmapEnabled = m.waveEnabled = false;
         }},
        {"--flconly",
         [](LegoIslandRip& m) {
             m.partialFlcEnabled = true;
             m.smackerEnabled = m.bmapEnabled = m.waveEnabled = false;
         }},
        {"--bmaponly",
         [](LegoIslandRip& m) {
             m.bmapEnabled = true;
             m.smackerEnabled = m.partialFlcEnabled = m.waveEnabled = false;
         }},
        {"--waveonly",
         [](LegoIslandRip& m) {
             m.waveEnabled = true;
             m.smackerEnabled = m.partialFlcEnabled = m.bmapEnabled = false;
         }},
        {"--enable_partial_flc", [](LegoIslandRip& m) { m.partialFlcEnabled = true; }},
        {"--enable_partial_phoneme", [](LegoIslandRip& m) { m.partialPhonemeEnabled = true; }},
        {"--force_wave_loop", [](LegoIslandRip& m) { m.forceWaveLoop = true; }},
    };

    // The input path (index 1) is tested like every other argument.
    const int32_t count = std::min<int32_t>(settings.argCount, static_cast<int32_t>(settings.args.size()));
    for (int32_t i = 1; i < count; ++i) {
        for (const Flag& flag : flags) {
            if (settings.args[static_cast<size_t>(i)] == flag.text) {
                flag.apply(*this);
                break;
            }
        }
    }
    // -1 is the value that means "not given" for the loop values.
    if (settings.loopFadeLen != -1.0) {
        loopFadeLen = settings.loopFadeLen;
    }
    if (settings.loopFadeSil != -1.0) {
        loopFadeSil = settings.loopFadeSil;
    }
}

bool LegoIslandRip::recognise(RipInput& input, RipSettings& settings, RipUtil::ModuleContext&)
{
    parseModuleOptions(settings);

    constexpr int32_t headerSize = 16;
    if (input.size() < headerSize) {
        return false;
    }
    input.seekTo(0);
    std::array<uint8_t, 4> field{};
    input.read(4, field.data());
    if (!RipUtil::tagEquals(reinterpret_cast<const char*>(field.data()), "RIFF")) {
        return false;
    }
    input.read(4, field.data());
    const auto riffSize = static_cast<uint32_t>(
        RipUtil::bytesToInt(4, field.data(), RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue));
    if (riffSize + 8u != static_cast<uint32_t>(input.size())) {
        return false;
    }
    input.read(4, field.data());
    if (!RipUtil::tagEquals(reinterpret_cast<const char*>(field.data()), "OMNI")) {
        return false;
    }
    input.read(4, field.data());
    return RipUtil::tagEquals(reinterpret_cast<const char*>(field.data()), "MxHd");
}

void LegoIslandRip::rip(RipInput& input, const std::string& outputBase, RipSettings&, RipUtil::ModuleContext&)
{
    if (logEnabled) {
        RipLog::open(outputBase + "-log.txt");
    }
    input.reopen();
}

} // namespace LegoIsland
