#include "tools/samples/SampleScripts.h"

#include "builder/ByteHelpers.h"
#include "script/Format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Samples {

using LegoIsland::ObjectType;
using LegoIsland::typeCode;
namespace Tag = LegoIsland::Tag;

using ScriptBuild::BitmapInfo;
using ScriptBuild::ColourTable;
using ScriptBuild::DataShape;
using ScriptBuild::ObjectShape;
using ScriptBuild::ScriptBuilder;
using ScriptBuild::StreamShape;
using ScriptBuild::WaveFormat;

namespace {

// A small deterministic generator, so every run writes the same files.
class Noise {
public:
    // The added 1 gives seed 0 a state of 1. A state of zero would stay zero through the shifts
    // and exclusive-ors of next(), and the noise would be nothing but zero bytes.
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    // One xorshift step on 32 bits, of which the top byte is handed out. The state carries over,
    // so the order of calls decides the bytes.
    uint8_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<uint8_t>(state_ >> 24);
    }

private:
    uint32_t state_;
};

// Fills in an object without children. The caller must use the same objectId for the data chunks,
// since the id is what ties them to the object.
ObjectShape leafObject(ObjectType type, uint32_t objectId, const std::string& name, const std::string& filename)
{
    ObjectShape object;
    object.typeId = typeCode(type);
    // Any type other than sound and still image gets the moving picture's name, so a new kind of
    // leaf needs its own case here.
    object.typeName = type == ObjectType::sound        ? "Sound"
                      : type == ObjectType::stillImage ? "Still image"
                                                       : "Moving picture";
    object.name = name;
    object.objectId = objectId;
    object.filename = filename;
    return object;
}

// Writes one stream straight into the builder, without copying its media into
// shapes first: the benchmarks write files of hundreds of megabytes.
void writeStream(ScriptBuilder& b, const ObjectShape& object, const Bytes& first, const Bytes& media)
{
    // The object goes first, then its data list: `first` alone, the media in pieces, and an empty
    // chunk as the end. This is the layout objectChunks builds, but only one piece of the media is
    // copied at a time.
    b.mxSt([&] {
        b.mxOb(object);
        b.list(Tag::MxDa, [&] {
            b.mxCh(DataShape{.objectId = object.objectId, .payload = first});
            // 20000 bytes become pieces of 8192, 8192 and 3616. Empty media skips the loop and
            // leaves just the first and the empty chunk.
            for (size_t at = 0; at < media.size(); at += mediaPerChunk) {
                const size_t length = std::min(mediaPerChunk, media.size() - at);
                DataShape chunk{.objectId = object.objectId};
                chunk.payload.assign(media.begin() + static_cast<ptrdiff_t>(at),
                                     media.begin() + static_cast<ptrdiff_t>(at + length));
                b.mxCh(chunk);
            }
            b.mxCh(DataShape{.objectId = object.objectId});
        });
    });
}

// The first chunk of a still image carries the header and the colour table but no pixels; those
// follow from stillImageRows.
Bytes stillImageFirstChunk(int32_t width, int32_t height, const ColourTable& colours)
{
    // Rounds the row up to a multiple of 4 bytes, as the rows are stored: a width of 37 gives 40,
    // and with a height of 23 an image size of 920. The leading byte that stillImageRows adds is
    // not counted.
    const auto stride = static_cast<uint32_t>((width + 3) / 4 * 4);
    const BitmapInfo info{.width = width, .height = height, .imageSize = stride * static_cast<uint32_t>(height)};
    return ScriptBuild::bitmapHeaderPayload(info, colours);
}

// The stored rows of a picture as the extractor reads them: one leading byte,
// then the rows bottom first, padded to 4 bytes.
Bytes stillImageRows(int32_t width, int32_t height, const Bytes& topDownPixels)
{
    Bytes rows{0};
    const Bytes stored = ScriptBuild::bottomUpRows(width, height, topDownPixels);
    rows.insert(rows.end(), stored.begin(), stored.end());
    return rows;
}

// Runs `body` while the stream list is open, so whatever it writes becomes an entry of that list.
// `expectedSize` is the caller's estimate of the size, with 4096 bytes added on top. The bytes are
// taken only after the outer block has been closed.
template <typename Body>
Bytes scriptOf(size_t expectedSize, Body body)
{
    ScriptBuilder b;
    b.reserve(expectedSize + 4096);
    b.riff([&] {
        b.mxHd(ScriptBuild::HeaderShape{.unk1 = 2, .unk2 = 2, .unk3 = 1, .unk5 = 0x10000});
        b.list(Tag::MxSt, [&] { body(b); });
    });
    return b.take();
}

} // namespace

// The sines are averaged, not summed, so a chord is no louder than a single tone and the samples
// stay within 28 to 228 around the silent value 128. A fractional sample count is cut off: 11025 a
// second for 0.25 seconds gives 2756 samples.
Bytes monoTones(uint32_t rate, double seconds, const std::vector<double>& frequencies)
{
    const auto count = static_cast<size_t>(rate * seconds);
    Bytes samples(count);
    for (size_t i = 0; i < count; ++i) {
        double value = 0;
        for (double frequency : frequencies) {
            value += std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
        }
        // With no frequencies the sum is 0 and the divisor 1, which yields silence instead of a
        // division of zero by zero.
        value /= static_cast<double>(std::max<size_t>(frequencies.size(), 1));
        samples[i] = static_cast<uint8_t>(std::lround(128 + 100 * value));
    }
    return samples;
}

// Each moment takes 4 bytes, the left value before the right one, so one second at 22050 is 88200
// bytes. The peak of 12000 stays well inside the 16-bit range.
Bytes stereoTones(uint32_t rate, double seconds, double left, double right)
{
    const auto count = static_cast<size_t>(rate * seconds);
    Bytes samples;
    samples.reserve(count * 4);
    for (size_t i = 0; i < count; ++i) {
        for (double frequency : {left, right}) {
            const auto value = static_cast<int16_t>(
                std::lround(12000 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate)));
            // The value is split through its unsigned form, low byte first: -2 becomes 0xFFFE and
            // is stored as 0xFE, 0xFF.
            const auto bits = static_cast<uint16_t>(value);
            samples.push_back(static_cast<uint8_t>(bits));
            samples.push_back(static_cast<uint8_t>(bits >> 8));
        }
    }
    return samples;
}

// The order of the first eight entries matters to the picture makers: testCard draws its frame
// with entry 7 (black), the square takes entries 1 to 6, and the mouth is entry 5 (red).
ColourTable testCardColours()
{
    // Eight bars, then a grey ramp filling the rest of the table.
    const ScriptBuild::Colour bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    ColourTable colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        const auto grey = static_cast<uint8_t>(i);
        // Entries from 8 on are grey at their own index, so entry 8 is (8, 8, 8) and entry 255 is
        // white, the same colour as entry 0.
        colours[i] = i < 8 ? bars[i] : ScriptBuild::Colour{grey, grey, grey};
    }
    return colours;
}

// Each pixel is decided in three steps, where a later one overrides an earlier one: the bar, the
// grey ramp, then the frame and diagonal. At 64 x 48 a bar is 8 pixels wide and the ramp starts at
// row 36.
Bytes testCard(int32_t width, int32_t height)
{
    Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t index = static_cast<uint8_t>(x * 8 / std::max(width, 1));
            if (y >= height * 3 / 4) {
                // A grey ramp along the bottom quarter.
                index = static_cast<uint8_t>(8 + x * 247 / std::max(width - 1, 1));
            }
            // The diagonal takes only pixels that lie on it exactly, so it is dotted unless the
            // picture is square. At 64 x 48 it passes through (4, 3), (8, 6) and so on; at 37 x 23
            // the two sizes share no factor and only the corner (0, 0) matches.
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1 || x * height == y * width) {
                index = 7;
            }
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
        }
    }
    return pixels;
}

// The result has at least two chunks even when `media` is empty. smackerStream relies on the empty
// chunk being the last one, because it removes it again.
std::vector<DataShape> objectChunks(uint32_t objectId, const Bytes& first, const Bytes& media)
{
    std::vector<DataShape> chunks{DataShape{.objectId = objectId, .payload = first}};
    for (size_t at = 0; at < media.size(); at += mediaPerChunk) {
        const size_t length = std::min(mediaPerChunk, media.size() - at);
        chunks.push_back(DataShape{.objectId = objectId,
                                  .payload = Bytes(media.begin() + static_cast<ptrdiff_t>(at),
                                                   media.begin() + static_cast<ptrdiff_t>(at + length))});
    }
    chunks.push_back(DataShape{.objectId = objectId});
    return chunks;
}

// The wave format is the first chunk and the samples are the media. The stored file name comes
// from `name`, so an empty name leaves just the extension, which hostileNamesScript then replaces.
StreamShape soundStream(uint32_t objectId, const std::string& name, const WaveFormat& format, const Bytes& samples)
{
    return StreamShape{leafObject(ObjectType::sound, objectId, name, name + ".wav"),
                      objectChunks(objectId, ScriptBuild::waveFormatPayload(format), samples)};
}

// The pixels must be width x height palette indices, top row first; stillImageRows turns them over
// and pads them. At 37 x 23 the media is 1 + 920 bytes and fits in one chunk.
StreamShape stillImageStream(uint32_t objectId, const std::string& name, int32_t width, int32_t height,
                            const Bytes& topDownPixels, const ColourTable& colours)
{
    return StreamShape{leafObject(ObjectType::stillImage, objectId, name, name + ".bmp"),
                      objectChunks(objectId, stillImageFirstChunk(width, height, colours),
                                   stillImageRows(width, height, topDownPixels))};
}

// The square moves 3 pixels right and 2 down per frame and starts again at the edge by the
// remainder. At 48 x 32 its side is 5, so the left edge wraps at 43: frame 15 would be at 45 and
// lands at 2.
std::vector<ScriptBuild::Picture> movingSquareFrames(int32_t width, int32_t height, int32_t count)
{
    const Bytes card = testCard(width, height);
    const int32_t side = std::max(2, std::min(width, height) / 6);
    std::vector<ScriptBuild::Picture> frames;
    for (int32_t frame = 0; frame < count; ++frame) {
        // Each frame starts from a fresh copy of the card, so the square leaves no trail.
        ScriptBuild::Picture picture{width, height, card};
        const int32_t left = (frame * 3) % std::max(1, width - side);
        const int32_t top = (frame * 2) % std::max(1, height - side);
        for (int32_t y = top; y < std::min(height, top + side); ++y) {
            for (int32_t x = left; x < std::min(width, left + side); ++x) {
                picture.cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(1 + frame % 6);
            }
        }
        frames.push_back(std::move(picture));
    }
    return frames;
}

// The mouth is a filled ellipse centred two thirds down the card, and its half height follows the
// frame number. At 40 x 30 the half width is 10 and the half height grows by 1 per step.
std::vector<ScriptBuild::Picture> talkingFrames(int32_t width, int32_t height, int32_t count)
{
    const Bytes card = testCard(width, height);
    const int32_t centreX = width / 2;
    const int32_t centreY = height * 2 / 3;
    const int32_t halfWidth = std::max(1, width / 4);
    std::vector<ScriptBuild::Picture> frames;
    for (int32_t frame = 0; frame < count; ++frame) {
        ScriptBuild::Picture picture{width, height, card};
        // The mouth opens over four frames and closes over the next four.
        const int32_t phase = frame % 8 < 4 ? frame % 8 : 8 - frame % 8;
        const int32_t halfHeight = phase * std::max(1, height / 16);
        for (int32_t y = centreY - halfHeight; y <= centreY + halfHeight; ++y) {
            for (int32_t x = centreX - halfWidth; x <= centreX + halfWidth; ++x) {
                const double dx = static_cast<double>(x - centreX) / halfWidth;
                // A closed mouth has a half height of 0. Its single row counts as the centre line,
                // which draws a flat line and avoids dividing by zero.
                const double dy = halfHeight == 0 ? 0.0 : static_cast<double>(y - centreY) / halfHeight;
                // The bounds have to be tested before the write, because on very small cards the
                // ellipse reaches past the edges: at a height of 2 the open mouth spans rows -3 to
                // 5.
                if (x >= 0 && y >= 0 && x < width && y < height && dx * dx + dy * dy <= 1.0) {
                    picture.cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 5;
                }
            }
        }
        frames.push_back(std::move(picture));
    }
    return frames;
}

// animationMedia decides how the animation is divided: each payload it returns becomes one chunk,
// in the order returned. Unlike objectChunks, nothing here cuts the payloads or adds an empty last
// chunk.
ScriptBuild::StreamShape animationStream(uint32_t objectId, const std::string& name, bool flc,
                                        const ColourTable& colours, const std::vector<ScriptBuild::Picture>& frames,
                                        uint32_t speedMilliseconds)
{
    const std::vector<ScriptBuild::Colour> palette(colours.begin(), colours.end());
    StreamShape stream{leafObject(ObjectType::movingPicture, objectId, name, name + (flc ? ".flc" : ".ani")), {}};
    // The payloads are taken by reference so that they can be moved into the chunks without a
    // copy.
    for (Bytes& media : ScriptBuild::animationMedia(flc, palette, frames, speedMilliseconds)) {
        stream.chunks.push_back(DataShape{.objectId = objectId, .payload = std::move(media)});
    }
    return stream;
}

// The result is never shorter than the 4 bytes of the signature, whatever `length` asks for. The
// same length and seed give the same bytes again, so a check can rebuild the video it expects.
Bytes smackerStandIn(size_t length, uint32_t seed)
{
    Noise noise(seed);
    Bytes video(std::max<size_t>(length, 4));
    ScriptBuild::putTag(video, LegoIsland::Smacker::signatureAt, Tag::SMK2);
    // Starts behind the signature so that the noise does not overwrite it.
    for (size_t i = 4; i < video.size(); ++i) {
        video[i] = noise.next();
    }
    return video;
}

StreamShape smackerStream(uint32_t objectId, const std::string& name, const Bytes& video)
{
    // The video's first chunk holds its first bytes, the signature among them.
    const size_t head = std::min<size_t>(video.size(), 64);
    const Bytes first(video.begin(), video.begin() + static_cast<ptrdiff_t>(head));
    const Bytes rest(video.begin() + static_cast<ptrdiff_t>(head), video.end());
    StreamShape stream{leafObject(ObjectType::movingPicture, objectId, name, name + ".smk"), objectChunks(objectId, first, rest)};
    // Every chunk of a video is part of it, the last one too.
    stream.chunks.pop_back();
    return stream;
}

// The flag beside each sound and image says whether demoScript puts it inside the composite. The
// ids 11 and 12 belong to such children and 10 to the composite itself; a new object needs an id
// that none of the others has.
DemoMedia demoMedia()
{
    const WaveFormat mono8{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
    DemoMedia media;
    media.compositeId = 10;
    media.colours = testCardColours();
    media.sounds = {
        {{1, "chord", mono8, monoTones(11025, 1.0, {262, 330, 392})}, false},
        {{2, "stereo", {.channels = 2, .sampleRate = 22050, .bitsPerSample = 16}, stereoTones(22050, 1.0, 330, 495)},
         false},
        // 441 Hz at 22050 per second is 50 values a period: one second loops seamlessly.
        {{3, "loop", {.channels = 1, .sampleRate = 22050, .bitsPerSample = 8}, monoTones(22050, 1.0, {441})}, false},
        {{11, "scene voice", mono8, monoTones(11025, 0.5, {523})}, true},
    };
    media.images = {
        {{4, "card", 64, 48, testCard(64, 48)}, false},
        {{5, "narrow", 37, 23, testCard(37, 23)}, false},
        {{12, "scene still", 16, 16, testCard(16, 16)}, true},
    };
    media.videos = {{6, "intro", smackerStandIn(20000, 6)}};
    media.animations = {
        // The square at 12.5 frames a second, the face at 8: a GIF counts in
        // hundredths, so the face's 125 ms become 130.
        {7, "bounce", true, movingSquareFrames(48, 32, 6), 80},
        {8, "face", false, talkingFrames(40, 30, 8), 125},
    };
    return media;
}

// Works from the same demoMedia that checks can call, so the file and the expected media cannot
// drift apart.
Bytes demoScript()
{
    const DemoMedia media = demoMedia();
    std::vector<StreamShape> streams;
    StreamShape scene{ObjectShape{.typeId = typeCode(ObjectType::composite), .typeName = "Group", .name = "scene",
                                .objectId = media.compositeId},
                     {}};
    // A child's data chunks travel in its parent's stream.
    auto place = [&](StreamShape stream, bool child) {
        if (!child) {
            streams.push_back(std::move(stream));
            return;
        }
        scene.object.children.push_back(stream.object);
        scene.chunks.insert(scene.chunks.end(), stream.chunks.begin(), stream.chunks.end());
    };
    for (const auto& [sound, child] : media.sounds) {
        place(soundStream(sound.id, sound.name, sound.format, sound.samples), child);
    }
    for (const auto& [image, child] : media.images) {
        place(stillImageStream(image.id, image.name, image.width, image.height, image.pixels, media.colours), child);
    }
    for (const DemoVideo& video : media.videos) {
        place(smackerStream(video.id, video.name, video.video), false);
    }
    for (const DemoAnimation& animation : media.animations) {
        place(animationStream(animation.id, animation.name, animation.flc, media.colours, animation.frames,
                              animation.speedMilliseconds),
              false);
    }
    // The scene is copied into the list, so this must come after all children have been placed;
    // one added later would be missing from the file.
    streams.push_back(scene);
    return ScriptBuilder::scriptFile(streams, ScriptBuild::HeaderShape{.unk1 = 2, .unk2 = 2, .unk3 = 1, .unk5 = 0x10000});
}

// Builds ordinary streams with empty names first and swaps in the difficult texts afterwards. Only
// texts change, so the object ids still match their chunks and the media stay well formed.
Bytes hostileNamesScript()
{
    const WaveFormat mono8{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
    const ColourTable colours = testCardColours();
    const auto named = [](StreamShape stream, const std::string& name, const std::string& fileName,
                          const std::string& info) {
        stream.object.name = name;
        stream.object.filename = fileName;
        stream.object.objinf = info;
        return stream;
    };
    // A video whose header states a frame size of 320 x 200.
    Bytes video = smackerStandIn(3000, 21);
    // Clears the noise from bytes 4 to 11, leaving the signature before them alone. The two sizes
    // are written below low byte first, and their upper bytes must be zero: 320 is 0x40, 0x01,
    // while 200 fits in one byte.
    for (size_t i = 4; i < 12; ++i) {
        video[i] = 0;
    }
    video[4] = 320 & 0xFF;
    video[5] = 320 >> 8;
    video[8] = 200;
    std::vector<StreamShape> streams = {
        named(soundStream(1, "", mono8, monoTones(11025, 0.25, {440})), "<img src=x onerror=alert(1)>",
              "</script><script>alert(2)</script>.wav", "<!-- <script>alert(3)</script>"),
        named(stillImageStream(2, "", 8, 6, testCard(8, 6), colours), "\"'><svg onload=alert(4)>",
              "a&amp;b<b>bold</b>.bmp", "\u2028 ${alert(5)} `x`"),
        named(smackerStream(3, "", video), "caf\xe9 \xab\xbb", "<iframe src=javascript:alert(6)>.smk", ""),
    };
    StreamShape group = named(StreamShape{ObjectShape{.typeId = typeCode(ObjectType::composite), .objectId = 4}, {}},
                              "<style>*{display:none}</style>", "", "");
    for (StreamShape child : {named(soundStream(5, "", mono8, monoTones(11025, 0.5, {660})), "<b>child</b>",
                                    "x.wav", ""),
                              named(stillImageStream(6, "", 5, 3, testCard(5, 3), colours), "\\ \" \n\t", "y.bmp",
                                    "")}) {
        // As in demoScript, the children's chunks join the group's stream, and the group is added
        // to the list only once it is complete.
        group.object.children.push_back(child.object);
        group.chunks.insert(group.chunks.end(), child.chunks.begin(), child.chunks.end());
    }
    streams.push_back(group);
    return ScriptBuilder::scriptFile(streams, ScriptBuild::HeaderShape{.unk1 = 2, .unk2 = 2, .unk3 = 1, .unk5 = 0x10000});
}

// Adds whole objects until the target is reached, so the file can exceed it by part of the last
// object. Of ten ids in a row, one is an image, four are sounds and five are videos.
Bytes mixedScript(size_t totalBytes)
{
    // A second of a tone, reused as the samples of every sound.
    const Bytes tone = monoTones(22050, 1.0, {441, 662});
    const WaveFormat format{.channels = 1, .sampleRate = 22050, .bitsPerSample = 8};
    const Bytes card = testCard(320, 240);
    return scriptOf(totalBytes, [&](ScriptBuilder& b) {
        uint32_t id = 1;
        for (size_t written = 0; written < totalBytes; ++id) {
            // Measuring the builder's position before and after counts what is written around the
            // media as well as the media itself.
            const size_t before = static_cast<size_t>(b.position());
            switch (id % 10) {
            case 0:
                writeStream(b, leafObject(ObjectType::stillImage, id, "image", "image.bmp"),
                            stillImageFirstChunk(320, 240, testCardColours()), stillImageRows(320, 240, card));
                break;
            case 1:
            case 2:
            case 3:
            case 4: {
                Bytes samples;
                // Sounds last 1 to 7 seconds depending on the id: id 1 repeats the tone twice, for
                // 44100 bytes.
                for (uint32_t copy = 0; copy < 1 + id % 7; ++copy) {
                    samples.insert(samples.end(), tone.begin(), tone.end());
                }
                writeStream(b, leafObject(ObjectType::sound, id, "sound", "sound.wav"), ScriptBuild::waveFormatPayload(format),
                            samples);
                break;
            }
            default: {
                // Sizes run from 200000 to 800000 bytes in steps of 50000, and seeding with the id
                // gives each video its own noise. All are far longer than the 64 bytes split off
                // below.
                const Bytes video = smackerStandIn(200000 + 50000 * (id % 13), id);
                const size_t head = 64;
                writeStream(b, leafObject(ObjectType::movingPicture, id, "video", "video.smk"),
                            Bytes(video.begin(), video.begin() + head), Bytes(video.begin() + head, video.end()));
                break;
            }
            }
            written += static_cast<size_t>(b.position()) - before;
        }
    });
}

// The sound and image payloads are made once and reused, so the time goes into the number of
// objects rather than into media. Ids 1, 2 and 3 are an image, a video and a sound, and the
// pattern then repeats.
Bytes manyObjectsScript(uint32_t count)
{
    const WaveFormat format{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
    const Bytes formatPayload = ScriptBuild::waveFormatPayload(format);
    // 11025 samples a second for a hundredth of a second, cut down to 110 samples.
    const Bytes tone = monoTones(11025, 0.01, {440});
    const Bytes imageFirst = stillImageFirstChunk(8, 8, testCardColours());
    const Bytes imageRows = stillImageRows(8, 8, testCard(8, 8));
    return scriptOf(static_cast<size_t>(count) * 1800, [&](ScriptBuilder& b) {
        for (uint32_t id = 1; id <= count; ++id) {
            switch (id % 3) {
            case 0:
                writeStream(b, leafObject(ObjectType::sound, id, "sound", "s.wav"), formatPayload, tone);
                break;
            case 1:
                writeStream(b, leafObject(ObjectType::stillImage, id, "image", "i.bmp"), imageFirst, imageRows);
                break;
            default: {
                // 160 bytes, so 64 go into the first chunk and 96 into the second.
                const Bytes video = smackerStandIn(160, id);
                writeStream(b, leafObject(ObjectType::movingPicture, id, "video", "v.smk"),
                            Bytes(video.begin(), video.begin() + 64), Bytes(video.begin() + 64, video.end()));
                break;
            }
            }
        }
    });
}

Bytes manyChunksScript(uint32_t count)
{
    const WaveFormat format{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
    return scriptOf(static_cast<size_t>(count) * 32, [&](ScriptBuilder& b) {
        b.mxSt([&] {
            b.mxOb(leafObject(ObjectType::sound, 1, "long", "long.wav"));
            b.list(Tag::MxDa, [&] {
                b.mxCh(DataShape{.objectId = 1, .payload = ScriptBuild::waveFormatPayload(format)});
                Noise noise(1);
                DataShape chunk{.objectId = 1, .payload = Bytes(8)};
                // Starts at 2 because the format chunk and the empty last chunk are part of the
                // count: for 5 chunks the loop writes three. With a count below 2 those two are
                // still written.
                for (uint32_t i = 2; i < count; ++i) {
                    for (uint8_t& byte : chunk.payload) {
                        byte = noise.next();
                    }
                    b.mxCh(chunk);
                }
                b.mxCh(DataShape{.objectId = 1});
            });
        });
    });
}

// Both animations show the same number of frames at the same size, as objects 1 and 2 in streams
// of their own.
Bytes animationsScript(int32_t frames, int32_t width, int32_t height, uint32_t speedMilliseconds)
{
    const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
    return scriptOf(expected, [&](ScriptBuilder& b) {
        b.stream(animationStream(1, "square", true, testCardColours(), movingSquareFrames(width, height, frames),
                                 speedMilliseconds));
        b.stream(animationStream(2, "face", false, testCardColours(), talkingFrames(width, height, frames),
                                 speedMilliseconds));
    });
}

Bytes stillAnimationScript(int32_t frames, uint16_t width, uint16_t height)
{
    const ColourTable colours = testCardColours();
    const std::vector<ScriptBuild::Colour> palette(colours.begin(), colours.end());
    StreamShape stream{leafObject(ObjectType::movingPicture, 1, "still", "still.flc"), {}};
    const auto add = [&](Bytes media) {
        stream.chunks.push_back(DataShape{.objectId = 1, .payload = std::move(media)});
    };
    add(ScriptBuild::animationHeaderMedia(width, height, true));
    // No byte runs: the first frame is the picture of index 0 everywhere.
    add(ScriptBuild::firstFrameMedia(palette, {}));
    for (int32_t frame = 0; frame < frames; ++frame) {
        add(ScriptBuild::laterFrameMedia({}));
    }
    add({});
    return scriptOf(static_cast<size_t>(frames) * 80 + 4096,
                    [&](ScriptBuilder& b) { b.stream(stream); });
}

Bytes statedPictureScript(int32_t width, int32_t height)
{
    // One row of a few pixels; the rest of the picture is what the header states.
    const int32_t shown = std::min(width, 64);
    Bytes row(static_cast<size_t>(shown));
    for (size_t x = 0; x < row.size(); ++x) {
        row[x] = static_cast<uint8_t>(x);
    }
    StreamShape stream{leafObject(ObjectType::stillImage, 1, "stated", "stated.bmp"),
                       objectChunks(1, stillImageFirstChunk(width, height, testCardColours()),
                                    stillImageRows(shown, 1, row))};
    return scriptOf(8192, [&](ScriptBuilder& b) { b.stream(stream); });
}

// Each pass wraps the level built before it. With two levels of one child, "level 1" gets id 1 and
// its leaf id 2, then "level 0" gets id 3 and its leaf id 4, so ids rise from the inside out.
Bytes deepScript(uint32_t levels, uint32_t children)
{
    // Built from the innermost level outwards.
    ObjectShape level;
    uint32_t id = 1;
    for (uint32_t depth = levels; depth-- > 0;) {
        ObjectShape parent{.typeId = typeCode(ObjectType::composite), .typeName = "Group",
                          .name = "level " + std::to_string(depth), .objectId = id++};
        for (uint32_t child = 0; child < children; ++child) {
            parent.children.push_back(leafObject(ObjectType::stillImage, id++, "leaf", "leaf.bmp"));
        }
        // The first pass builds the innermost level, when `level` is still blank and must not be
        // added as a child. In later passes the nested level comes after the leaves.
        if (depth + 1 < levels) {
            parent.children.push_back(std::move(level));
        }
        level = std::move(parent);
    }
    return scriptOf(static_cast<size_t>(levels) * (children + 1) * 160, [&](ScriptBuilder& b) {
        b.mxSt([&] {
            b.mxOb(level);
            // The data list stays empty: the file holds the tree of objects alone, without media
            // for its leaves.
            b.list(Tag::MxDa, [] {});
        });
    });
}

} // namespace Samples
