/*
 * Synthesises small media payloads and wraps them in script files, each paired with the output
 * names expected of it. Payload makers return one byte vector per data chunk; dataChunks gives
 * them an object id, and leafStream joins them to an object with the same id for
 * ScriptBuilder::scriptFile. The composite file is built by hand, since it mixes two objects'
 * chunks with pad chunks. Everything is computed from fixed numbers, so repeated calls give the
 * same bytes.
 */
#include "builder/SeedFiles.h"

#include "builder/ByteHelpers.h"
#include "builder/FlcEncoding.h"
#include "builder/MediaPayloads.h"
#include "builder/ScriptBuilder.h"
#include "script/Format.h"

#include <algorithm>

namespace ScriptBuild {

namespace {

// The kind matters only for the animation header; the frames are built alike.
enum class AnimationKind { flc, phoneme };

// Byte-run rows: a stepped-over byte, a repeat of half the row, then the rest
// as literal pixels.
Bytes byteRunFrame(uint16_t width, uint16_t height)
{
    Bytes runs;
    for (uint16_t row = 0; row < height; ++row) {
        runs.push_back(0);
        // Width 8 gives a repeat of 4 and 4 literals. Up to width 255 the repeat is at most 127
        // and the literals at most 128, so both counts fit a signed byte.
        const auto repeated = static_cast<uint8_t>(width / 2);
        const auto literal = static_cast<uint8_t>(width - repeated);
        runs.push_back(repeated);
        runs.push_back(static_cast<uint8_t>(row + 1));
        // A negative count marks literal pixels: 4 of them are written as 0xFC.
        runs.push_back(static_cast<uint8_t>(-literal));
        for (uint8_t i = 0; i < literal; ++i) {
            runs.push_back(static_cast<uint8_t>(16 + row * 8 + i));
        }
    }
    return runs;
}

Bytes firstFrame(uint16_t width, uint16_t height)
{
    std::vector<Colour> palette;
    for (int i = 0; i < 256; ++i) {
        // The last channel wraps past entry 51: entry 52 gives 260, stored as 4.
        palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 5)});
    }
    return firstFrameMedia(palette, byteRunFrame(width, height));
}

// Delta packets: a lead pair that moves the start on, a literal packet, a
// line end, and a repeated word.
Bytes laterFrame(uint16_t lineCount, uint16_t lineWord, uint8_t shade)
{
    const Bytes packets{1, 0, 1, 2, shade, static_cast<uint8_t>(shade + 1), 3, 4, 0, 0, 2, 0xFE, 7, shade};
    return laterFrameMedia(packets, lineCount, lineWord);
}

// With `frames` 2 this gives five payloads: the header, the first frame, two later frames with
// shades 40 and 41, and an empty one.
std::vector<Bytes> animationPayloads(AnimationKind kind, uint16_t width, uint16_t height, int frames)
{
    std::vector<Bytes> payloads{animationHeaderMedia(width, height, kind == AnimationKind::flc),
                                firstFrame(width, height)};
    for (int k = 0; k < frames; ++k) {
        payloads.push_back(laterFrame(2, static_cast<uint16_t>(k), static_cast<uint8_t>(40 + k)));
    }
    payloads.push_back({});
    return payloads;
}

std::vector<DataShape> dataChunks(uint32_t objectId, const std::vector<Bytes>& payloads)
{
    std::vector<DataShape> chunks;
    for (const Bytes& payload : payloads) {
        // The flags and both header words stay 0; the object id ties a chunk to its object.
        chunks.push_back(DataShape{.objectId = objectId, .payload = payload});
    }
    return chunks;
}

using LegoIsland::ObjectType;
using LegoIsland::typeCode;

// Without children the object is written with its file name and tail.
ObjectShape leaf(ObjectType type, uint32_t objectId, const std::string& name)
{
    return ObjectShape{.typeId = typeCode(type), .typeName = "Type", .name = name, .objectId = objectId,
                      .filename = name + ".dat"};
}

StreamShape leafStream(ObjectType type, uint32_t objectId, const std::vector<Bytes>& payloads)
{
    return StreamShape{leaf(type, objectId, "object"), dataChunks(objectId, payloads)};
}

Bytes ramp(size_t length, uint8_t first, uint8_t step)
{
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) {
        // Values wrap at 256, as only the low byte is kept.
        bytes[i] = static_cast<uint8_t>(first + i * step);
    }
    return bytes;
}

std::vector<Bytes> soundPayloads(const WaveFormat& format)
{
    // Both sample chunks are multiples of 4 bytes, so neither splits a 16-bit stereo frame: 40 +
    // 24 bytes make 16 of them.
    return {waveFormatPayload(format), ramp(40, 0, 3), ramp(24, 100, 5), {}};
}

std::vector<Bytes> imagePayloads()
{
    // 5 x 3 pixels: stride 8, and one byte more than the rows for the byte
    // that the last stored row reaches.
    const BitmapInfo info{.width = 5, .height = 3, .imageSize = 24};
    // The second ramp starts at 14, where the first ended, so the 13 + 12 = 25 bytes count from 1
    // to 25 across the chunk border.
    return {bitmapHeaderPayload(info, distinctColours()), ramp(13, 1, 1), ramp(12, 14, 1), {}};
}

std::vector<Bytes> smackerPayloads()
{
    // The three chunks count on from 0 to 97, so a lost or swapped chunk shows up in the joined
    // bytes; only the signature overwrites part of the count.
    Bytes start = ramp(60, 0, 1);
    putTag(start, LegoIsland::Smacker::signatureAt, LegoIsland::Tag::SMK2);
    return {start, ramp(30, 60, 1), ramp(8, 90, 1)};
}

} // namespace

std::vector<Bytes> flcPayloads(uint16_t width, uint16_t height, int frames)
{
    return animationPayloads(AnimationKind::flc, width, height, frames);
}

std::vector<Bytes> phonemePayloads(uint16_t width, uint16_t height, int frames)
{
    return animationPayloads(AnimationKind::phoneme, width, height, frames);
}

std::vector<SeedFile> seedFiles()
{
    const WaveFormat mono8{.channels = 1, .sampleRate = 8000, .bitsPerSample = 8};
    const WaveFormat stereo16{.channels = 2, .sampleRate = 11025, .bitsPerSample = 16};

    // A parent of no media kind whose children are a sound and a still image,
    // its child list starting with "RAND"; pad chunks between the data chunks.
    ObjectShape parent = leaf(ObjectType::composite, 1, "parent");
    parent.rand = true;
    // Having children makes the parent composite, so the file name leaf() gave it is not written.
    parent.children = {leaf(ObjectType::sound, 2, "voice"), leaf(ObjectType::stillImage, 3, "picture")};
    ScriptBuilder composite;
    // ScriptBuilder::stream puts nothing but "MxCh" chunks in the data list, so the pads need this
    // longer way.
    composite.riff([&](ScriptBuilder& b) {
        b.mxHd().mxOf({0}).list(LegoIsland::Tag::MxSt, [&] {
            b.mxSt([&] {
                b.mxOb(parent).list(LegoIsland::Tag::MxDa, [&] {
                    const auto sound = dataChunks(2, soundPayloads(mono8));
                    const auto image = dataChunks(3, imagePayloads());
                    // Each round writes a sound chunk, a pad and an image chunk, so the reader
                    // must sort the media by object id. The bounds checks let one list be longer
                    // than the other; here both have 4.
                    for (size_t i = 0; i < std::max(sound.size(), image.size()); ++i) {
                        if (i < sound.size()) {
                            b.mxCh(sound[i]);
                        }
                        // An odd size on purpose: 3 zero bytes plus the even-making one, 12 bytes
                        // with the head.
                        b.pad(3);
                        if (i < image.size()) {
                            b.mxCh(image[i]);
                        }
                    }
                });
            });
        });
    });

    // The number in each output name is the object id, so the two must change together. Animations
    // add a frame number: the first frame and 2 later ones make 3 pictures. The composite's
    // parent, id 1, has no data chunks and so no output.
    return {
        {"sound-8bit-mono", ScriptBuilder::scriptFile({leafStream(ObjectType::sound, 10, soundPayloads(mono8))}), {"-wav-10.wav"}},
        {"sound-16bit-stereo", ScriptBuilder::scriptFile({leafStream(ObjectType::sound, 11, soundPayloads(stereo16))}),
         {"-wav-11.wav"}},
        {"still-image", ScriptBuilder::scriptFile({leafStream(ObjectType::stillImage, 12, imagePayloads())}), {"-bmp-12.bmp"}},
        {"smacker", ScriptBuilder::scriptFile({leafStream(ObjectType::movingPicture, 13, smackerPayloads())}), {"-smk-13.smk"}},
        {"flc", ScriptBuilder::scriptFile({leafStream(ObjectType::movingPicture, 14, flcPayloads(8, 6, 2))}),
         {"-flc-14-1.bmp", "-flc-14-2.bmp", "-flc-14-3.bmp"}},
        {"phoneme", ScriptBuilder::scriptFile({leafStream(ObjectType::movingPicture, 15, phonemePayloads(8, 6, 2))}),
         {"-phoneme-15-1.bmp", "-phoneme-15-2.bmp", "-phoneme-15-3.bmp"}},
        {"composite", composite.take(), {"-wav-2.wav", "-bmp-3.bmp"}},
    };
}

} // namespace ScriptBuild
