#pragma once

// Script files made of media synthesised here: the demo file, fuzzing seeds
// and the large files of the benchmarks. Nothing comes from elsewhere.

#include "builder/FlcEncoding.h"
#include "builder/MediaPayloads.h"
#include "builder/ScriptBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Samples {

using Bytes = std::vector<uint8_t>;

// Size of the media cut into one data chunk.
constexpr size_t mediaPerChunk = 8192;

// 8-bit unsigned mono tones (a chord of the given frequencies) at `rate`.
Bytes monoTones(uint32_t rate, double seconds, const std::vector<double>& frequencies);
// 16-bit signed little-endian stereo: one tone on the left, another on the right.
Bytes stereoTones(uint32_t rate, double seconds, double left, double right);

// A picture of colour bars with a frame and a diagonal, top row first, and its
// colour table (index i is a distinct colour).
Bytes testCard(int32_t width, int32_t height);
ScriptBuild::ColourTable testCardColours();

// The data chunks of one object: `first` alone in the first chunk, `media` cut
// into chunks of mediaPerChunk bytes, then an empty last chunk.
std::vector<ScriptBuild::DataShape> objectChunks(uint32_t objectId, const Bytes& first, const Bytes& media);

// The streams of a sound, a still image and a stand-in Smacker video.
ScriptBuild::StreamShape soundStream(uint32_t objectId, const std::string& name, const ScriptBuild::WaveFormat& format,
                                    const Bytes& samples);
ScriptBuild::StreamShape stillImageStream(uint32_t objectId, const std::string& name, int32_t width, int32_t height,
                                         const Bytes& topDownPixels, const ScriptBuild::ColourTable& colours);
ScriptBuild::StreamShape smackerStream(uint32_t objectId, const std::string& name, const Bytes& video);

// Frames of a square moving over the test card, and of a mouth opening and
// closing in the lower part of the card.
std::vector<ScriptBuild::Picture> movingSquareFrames(int32_t width, int32_t height, int32_t count);
std::vector<ScriptBuild::Picture> talkingFrames(int32_t width, int32_t height, int32_t count);
// The stream of an FLC (`flc`) or face texture animation of these frames,
// coloured by `colours`, to be shown `speedMilliseconds` each.
ScriptBuild::StreamShape animationStream(uint32_t objectId, const std::string& name, bool flc,
                                        const ScriptBuild::ColourTable& colours,
                                        const std::vector<ScriptBuild::Picture>& frames, uint32_t speedMilliseconds);

// A stand-in Smacker payload: the "SMK2" signature, then `length` - 4 bytes.
Bytes smackerStandIn(size_t length, uint32_t seed);

// What the demo file holds, object by object, so that checks can compare what
// is extracted with what was synthesised.
struct DemoSound {
    uint32_t id;
    std::string name;
    ScriptBuild::WaveFormat format;
    Bytes samples;
};
struct DemoImage {
    uint32_t id;
    std::string name;
    int32_t width;
    int32_t height;
    Bytes pixels; // palette indices, top row first
};
struct DemoVideo {
    uint32_t id;
    std::string name;
    Bytes video;
};
struct DemoAnimation {
    uint32_t id;
    std::string name;
    bool flc; // FLC, else a face texture (phoneme) animation
    std::vector<ScriptBuild::Picture> frames;
    uint32_t speedMilliseconds; // how long each frame is shown
};
struct DemoMedia {
    // Objects with a parent are children of one composite object; the others
    // have a stream each.
    std::vector<std::pair<DemoSound, bool>> sounds;
    std::vector<std::pair<DemoImage, bool>> images;
    std::vector<DemoVideo> videos;
    std::vector<DemoAnimation> animations;
    uint32_t compositeId;
    ScriptBuild::ColourTable colours;
};
DemoMedia demoMedia();

// The demo file: tones, test cards, a stand-in video, a composite object with
// children, each in its own stream.
Bytes demoScript();

// Benchmark files.
// Mixed media of about `totalBytes`: mostly sounds and Smacker payloads, some images.
Bytes mixedScript(size_t totalBytes);
// `count` small objects of mixed kinds, one output file each.
Bytes manyObjectsScript(uint32_t count);
// One stream whose data list holds `count` data chunks (of one sound).
Bytes manyChunksScript(uint32_t count);
// An FLC and a face texture animation of `frames` frames of width x height
// each, both stating `speedMilliseconds` per frame.
Bytes animationsScript(int32_t frames, int32_t width, int32_t height, uint32_t speedMilliseconds = 0);
// One FLC animation of `width` x `height` cells whose first frame leaves every
// cell at index 0 and whose `frames` later frames change nothing: a few bytes
// a frame that state a large picture.
Bytes stillAnimationScript(int32_t frames, uint16_t width, uint16_t height);

// One still image whose header states `width` x `height` cells and whose data
// gives a row of a few: a file of a few kilobytes whose picture is large.
Bytes statedPictureScript(int32_t width, int32_t height);
// Objects whose names, stored file names and info texts are markup and script
// (and bytes outside ASCII): a sound, a still image, a stand-in video with a
// frame size in its header, and a composite holding a sound and an image, so a
// page of them can be checked for anything that runs or renders as markup.
Bytes hostileNamesScript();
// A composite object `levels` deep, each level holding `children` leaf children.
Bytes deepScript(uint32_t levels, uint32_t children);

} // namespace Samples
