#pragma once

#include "frame/RipModule.h"

namespace LegoIsland {

// The module for LEGO Island script files (RIFF files of form "OMNI").
class LegoIslandRip : public RipUtil::RipModule {
public:
    LegoIslandRip();

    // Reads the module's own flags, then tests the first 16 bytes: "RIFF", a
    // RIFF size that matches the file (not tested with --salvage), "OMNI", and
    // "MxHd" as the first chunk. Never throws and never logs; a file that
    // fails the size test alone leaves a note for nearMiss.
    bool recognise(RipUtil::RipInput& input, RipUtil::RipSettings& settings,
                   RipUtil::ModuleContext& context) override;

    // After recognise: the line that tells a file whose RIFF size alone did
    // not match (cut short or extended) and names --salvage; else empty.
    std::string nearMiss() const override { return nearMiss_; }

    // Parses the whole file, writes the log (and the report when asked for) and
    // every supported object, in ascending object id.
    void rip(RipUtil::RipInput& input, const std::string& outputBase, RipUtil::RipSettings& settings,
             RipUtil::ModuleContext& context) override;

    // Applies the module's flags from the settings' raw command line, in order,
    // and takes the loop values unless they are exactly -1.
    void parseModuleOptions(const RipUtil::RipSettings& settings);

    bool logEnabled = true;
    bool reportEnabled = false;
    bool smackerEnabled = true;
    bool partialFlcEnabled = false;
    bool partialPhonemeEnabled = false;
    bool bmapEnabled = true;
    bool waveEnabled = true;
    bool forceWaveLoop = false;
    // FLC and phoneme animations are extracted and each written as one animated GIF.
    bool gifEnabled = false;
    // A file whose RIFF size does not match its length is recognised anyway
    // and parsed as far as it goes.
    bool salvageEnabled = false;
    double loopFadeLen = 5.0;
    double loopFadeSil = 1.0;

private:
    std::string nearMiss_;
};

} // namespace LegoIsland
