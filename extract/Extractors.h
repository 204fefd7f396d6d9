#pragma once

#include "files/RipInput.h"
#include "catalogue/MediaChunks.h"
#include "catalogue/MediaKinds.h"
#include "extract/ObjectFiles.h"

#include <cstdint>
#include <string>

namespace LegoIsland {

// Each extractor writes one object of the script file, reading the object's
// data chunks (`chunks`, file order, at least one) back from `input` by their
// offsets, naming its files through `files` and noting there every file it
// wrote or failed to write. None of them relies on where the input is left,
// or leaves it anywhere in particular.

// What the run asks of a sound.
struct SoundForms {
    // A last chunk cut off by the end of the input is taken for what it holds.
    bool salvage = false;
    // A sound that cannot be written ends the run, as the compatible command
    // line has it; otherwise it is one file among the others.
    bool unwrittenEndsRun = false;
    // The sound gets a looped tail fading out over `loopFadeLength` seconds,
    // then `loopFadeSilence` seconds of silence.
    bool forceLoop = false;
    double loopFadeLength = 5.0;
    double loopFadeSilence = 1.0;
};

// One sound as "-wav-<id>.wav": the first chunk holds the format, the chunks
// between the first and the last hold the samples; values wider than 8 bits
// are signed. With `forms.forceLoop` the sound gets a looped, fading
// tail. Throws DefaultException writeFailure ("error writing to file") when
// the file cannot be written, loopTailTooLong ("loop tail too long") when the
// tail would make the sound too large.
void ripSound(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const SoundForms& forms);

// One Smacker video as "-smk-<id>.smk": the media bytes of every chunk,
// joined. A file that cannot be written gives an ERROR line.
void ripSmacker(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks);

// The media bytes of an object no extractor understands (or of data chunks
// without an object) as "-raw-<id>.bin", joined as for a Smacker video. A
// file that cannot be written gives an ERROR line.
void ripRaw(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks);

// One still image as "-bmp-<id>.bmp" from the bitmap header and colour table in
// the first chunk and the rows in the chunks between the first and the last.
// Throws DefaultException imageCompression (planes not 1), imageBpp (not 8
// bits) or imageSize (negative or too many cells) before writing anything. A
// file that cannot be written gives an ERROR line.
void ripBitmap(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks);

// The forms in which an animation's frames are written.
struct AnimationForms {
    // A numbered 8-bit BMP file per frame.
    bool bmpSeries = false;
    // One animated GIF of every frame, looping for ever, each frame shown for
    // the time the animation's header asks.
    bool gif = false;
};

// The frames of an FLC animation as "-flc-<id>-<frame>.bmp", 8-bit BMP
// files, and as one animated GIF "-flc-<id>.gif", as `forms` asks: frame 1
// from the byte-run rows of chunk 1, then frame k from the delta packets of
// chunk k (k from 2 to the chunk before the last, chunks with a body below 40
// bytes passed over), each applied on top of the frame before it. Fewer than 2
// chunks give nothing. A file that cannot be written gives an ERROR line and
// the animation goes on; so does a picture without cells, which gets no GIF.
// Throws DefaultException "unexpected image size" before writing when
// width x height exceeds 2^31 - 1.
void ripFlc(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, AnimationForms forms);

// The frames of a phoneme (face texture) animation as
// "-phoneme-<id>-<frame>.bmp" and "-phoneme-<id>.gif", laid out as for ripFlc
// but with the first frame's rows stored bottom row first and each later frame
// changing a counted run of rows of the current picture, which is written
// whole after each frame. Fails, skips and throws as ripFlc does.
void ripPhoneme(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, AnimationForms forms);

} // namespace LegoIsland
