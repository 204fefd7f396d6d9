#pragma once

#include "catalogue/MediaChunks.h"
#include "catalogue/MediaKinds.h"
#include "catalogue/Outcome.h"
#include "extract/ObjectFiles.h"
#include "files/RipInput.h"

namespace LegoIsland {

// What a run asks of the extractors: which kinds, in which forms. The run's
// configuration is one of these, filled from the command line.
struct MediaRequest {
    bool smacker = true;
    bool stillImages = true;
    bool sounds = true;
    // FLC and phoneme animations as BMP frames.
    bool flcFrames = false;
    bool phonemeFrames = false;
    // FLC and phoneme animations as one looping animated GIF each.
    bool gif = false;
    // Objects of unknown types and chunks without an object as .bin.
    bool raw = false;
    // Every sound gets a looped tail that fades over `loopFadeLength`
    // seconds, then `loopFadeSilence` seconds of silence.
    bool forceLoop = false;
    double loopFadeLength = 5.0;
    double loopFadeSilence = 1.0;
    // A file whose RIFF size does not match its length is read as far as it goes.
    bool salvage = false;
};

// The extract/ side of a kind's row (MediaKindInfo holds its names and how
// it is recognised): the switch that leaves it out, its extractor and the
// files that extractor writes.
struct MediaExtractor {
    MediaKind kind;
    // True when `request` leaves the kind out: its own switch off, or, for an
    // animation, neither of its forms asked for.
    bool (*switchedOff)(const MediaRequest& request);
    // Writes one object of the kind (its data chunks `chunks`, at least one),
    // as the extractors of Extractors.h do. `unwrittenEndsRun`: a sound that
    // cannot be written ends the run, as the compatible form has it.
    void (*extract)(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const MediaRequest& request,
                    bool unwrittenEndsRun);
    // The names extract would write, in its order, or why it writes none,
    // told from the chunks' heads alone.
    Outcome (*predict)(const ObjectFiles& files, const ChunkList& chunks, const MediaRequest& request);
};

// The row of `kind`; nullptr for an unhandled kind and for data without an object.
const MediaExtractor* extractorOf(MediaKind kind);

} // namespace LegoIsland
