#include "files/Exceptions.h"
#include "tests/pack/PackSupport.h"

#include <gtest/gtest.h>

using namespace PackSupport;
using ScriptBuild::ColourTable;
using ScriptBuild::WaveFormat;

namespace {

constexpr uint32_t soundId = 3;
constexpr uint32_t imageId = 4;
constexpr uint32_t videoId = 5;
constexpr uint32_t laterId = 6;

const WaveFormat oldFormat{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
constexpr int32_t oldWidth = 6;
constexpr int32_t oldHeight = 4;
// Extraction passes over the first byte of an image's rows; it stays.
constexpr uint8_t byteBeforeRows = 0xAB;

// Data chunks whose header words tell them apart: word 6 is id x 100 + the
// chunk's index, word 10 its index + 1000, the flags the index.
std::vector<DataShape> markedChunks(uint32_t id, const std::vector<Bytes>& payloads)
{
    std::vector<DataShape> chunks = dataChunks(id, payloads);
    for (uint32_t k = 0; k < chunks.size(); ++k) {
        chunks[k].flags = static_cast<uint16_t>(k);
        chunks[k].word6 = id * 100 + k;
        chunks[k].word10 = k + 1000;
    }
    return chunks;
}

Bytes oldPixels()
{
    return countingBytes(oldWidth * oldHeight, 40);
}

// The media of each object of the sample file: chunk 0, the middle ones, the last.
std::vector<Bytes> soundPayloads()
{
    return {ScriptBuild::waveFormatPayload(oldFormat), countingBytes(1000, 0), countingBytes(1000, 100),
            countingBytes(500, 200), {9, 9, 9}};
}

std::vector<Bytes> imagePayloads()
{
    const Bytes rows = ScriptBuild::bottomUpRows(oldWidth, oldHeight, oldPixels());
    Bytes stream{byteBeforeRows};
    stream.insert(stream.end(), rows.begin(), rows.end());
    const ScriptBuild::BitmapInfo info{.width = oldWidth, .height = oldHeight, .imageSize = static_cast<uint32_t>(rows.size())};
    return {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), Bytes(stream.begin(), stream.begin() + 20),
            Bytes(stream.begin() + 20, stream.end()), {1, 2}};
}

std::vector<Bytes> videoPayloads()
{
    return {smackerPayload(300), countingBytes(300, 1), countingBytes(150, 2), countingBytes(40, 3)};
}

// A sound, a still image, a video and a sound after them, each in a stream
// of its own, with an offset table of the streams.
Bytes sampleFile()
{
    return ScriptBuild::ScriptBuilder::scriptFile({
        {leafObject(ObjectType::sound, soundId, "voice"), markedChunks(soundId, soundPayloads())},
        {leafObject(ObjectType::stillImage, imageId, "picture"), markedChunks(imageId, imagePayloads())},
        {leafObject(ObjectType::movingPicture, videoId, "movie"), markedChunks(videoId, videoPayloads())},
        {leafObject(ObjectType::sound, laterId, "later"), markedChunks(laterId, soundPayloads())},
    });
}

// A 16-colour BMP of the picture: the table of `colours` cut after entry 15.
Bytes sixteenColourBmp(int32_t width, int32_t height, const ColourTable& colours, const Bytes& pixels)
{
    Bytes bmp = ScriptBuild::bmpFile(width, height, colours, pixels);
    constexpr size_t tableAt = 54;
    bmp.erase(bmp.begin() + tableAt + 16 * 4, bmp.begin() + tableAt + 256 * 4);
    ScriptBuild::putLittle(bmp, 10, tableAt + 16 * 4, 4);
    ScriptBuild::putLittle(bmp, 46, 16, 4);
    return bmp;
}

ColourTable firstSixteen(const ColourTable& colours)
{
    ColourTable kept{};
    std::copy_n(colours.begin(), 16, kept.begin());
    return kept;
}

// Where the media of `id`'s chunks lie in `bytes`.
std::vector<std::pair<int64_t, int64_t>> mediaRanges(const Bytes& bytes, uint32_t id)
{
    std::vector<std::pair<int64_t, int64_t>> ranges;
    const auto file = parsed(bytes);
    for (const LegoIsland::MxStChunk& stream : file->listMxSt.streams) {
        for (const LegoIsland::MxChChunk& chunk : stream.listMxDa.chunks) {
            if (chunk.objectId == static_cast<int32_t>(id)) {
                ranges.emplace_back(chunk.bodyOffset() + 14, chunk.bodyOffset() + chunk.dataSize);
            }
        }
    }
    return ranges;
}

std::vector<ChunkSeen> chunksOfId(const Bytes& bytes, uint32_t id)
{
    std::vector<ChunkSeen> all = chunksOf(bytes);
    std::erase_if(all, [&](const ChunkSeen& chunk) { return chunk.objectId != static_cast<int32_t>(id); });
    return all;
}

// Every offset-table entry still names the head of its stream.
void expectTableNamesTheStreams(const Bytes& bytes)
{
    const auto file = parsed(bytes);
    std::vector<uint32_t> streams;
    for (const LegoIsland::MxStChunk& stream : file->listMxSt.streams) {
        streams.push_back(static_cast<uint32_t>(stream.offset));
    }
    EXPECT_EQ(file->mxOf.entries, streams);
}

} // namespace

TEST(Rebuild, NoReplacementGivesTheInputByteForByte)
{
    const Bytes script = sampleFile();
    const Rebuilt rebuilt = rebuild(script, {});
    EXPECT_EQ(rebuilt.status, Pack::PlanStatus::planned);
    EXPECT_EQ(rebuilt.bytes, script);
}

TEST(Rebuild, PuttingBackWhatExtractionWroteChangesNoByte)
{
    const Bytes script = sampleFile();
    const auto ripped = ripWhole(script);
    const struct {
        uint32_t id;
        const char* suffix;
    } objects[] = {{soundId, "-wav-3.wav"}, {imageId, "-bmp-4.bmp"}, {videoId, "-smk-5.smk"}};
    for (const auto& object : objects) {
        SCOPED_TRACE(object.suffix);
        EXPECT_EQ(rebuild(script, {replacement(static_cast<int32_t>(object.id), ripped->read(object.suffix))}).bytes, script);
    }
}

TEST(Rebuild, EachKindLongerShorterAndOfTheSameSizeReadsBackAsTheNewMedia)
{
    const Bytes script = sampleFile();
    const auto before = ripWhole(script);
    const ColourTable colours = ScriptBuild::distinctColours();
    ColourTable shifted{};
    for (size_t i = 0; i < shifted.size(); ++i) {
        shifted[i] = colours[(i + 7) % colours.size()];
    }
    const WaveFormat stereo16{.channels = 2, .sampleRate = 22050, .bitsPerSample = 16};
    const WaveFormat mono16{.channels = 1, .sampleRate = 8000, .bitsPerSample = 16};
    const WaveFormat mono8{.channels = 1, .sampleRate = 44100, .bitsPerSample = 8};
    const Bytes bigPixels = countingBytes(20 * 10, 3);
    const Bytes samePixels = countingBytes(oldWidth * oldHeight, 90);
    const Bytes smallPixels{1, 2, 3, 4, 5, 6};
    const Bytes longVideo = smackerPayload(2000, 5);
    struct Case {
        const char* name;
        uint32_t id;
        Bytes media;
        const char* suffix;
        // What extraction must write for it.
        Bytes extracted;
        bool sameSize;
    };
    const Case cases[] = {
        {"SoundLonger", soundId, ScriptBuild::waveFile(stereo16, countingBytes(5000, 1)), "-wav-3.wav",
         ScriptBuild::waveFile(stereo16, countingBytes(5000, 1)), false},
        {"SoundShorter", soundId, ScriptBuild::waveFile(mono8, countingBytes(701, 2)), "-wav-3.wav",
         ScriptBuild::waveFile(mono8, countingBytes(701, 2)), false},
        {"SoundSameSize", soundId, ScriptBuild::waveFile(mono16, countingBytes(2500, 3)), "-wav-3.wav",
         ScriptBuild::waveFile(mono16, countingBytes(2500, 3)), true},
        {"ImageLonger", imageId, ScriptBuild::bmpFile(20, 10, shifted, bigPixels), "-bmp-4.bmp",
         ScriptBuild::bmpFile(20, 10, shifted, bigPixels), false},
        {"ImageShorterWithSixteenColours", imageId, sixteenColourBmp(3, 2, shifted, smallPixels), "-bmp-4.bmp",
         ScriptBuild::bmpFile(3, 2, firstSixteen(shifted), smallPixels), false},
        {"ImageSameSize", imageId, ScriptBuild::bmpFile(oldWidth, oldHeight, shifted, samePixels), "-bmp-4.bmp",
         ScriptBuild::bmpFile(oldWidth, oldHeight, shifted, samePixels), true},
        {"VideoLonger", videoId, longVideo, "-smk-5.smk", longVideo, false},
        {"VideoShorterThanItsFirstChunk", videoId, smackerPayload(120, 6), "-smk-5.smk", smackerPayload(120, 6), false},
        {"VideoShorterReachingItsLastChunk", videoId, smackerPayload(320, 7), "-smk-5.smk", smackerPayload(320, 7), false},
        {"VideoSameSize", videoId, smackerPayload(790, 8), "-smk-5.smk", smackerPayload(790, 8), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rebuilt rebuilt = rebuild(script, {replacement(static_cast<int32_t>(c.id), c.media)});
        ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned) << (rebuilt.refusals.empty() ? "" : rebuilt.refusals[0]);
        const auto after = ripWhole(rebuilt.bytes);
        EXPECT_EQ(after->read(c.suffix), c.extracted);
        expectSameOutputsBut(*before, *after, c.suffix);
        expectTableNamesTheStreams(rebuilt.bytes);

        // Each new chunk carries the header of the old chunk in its place; an
        // added one the last middle chunk's.
        const std::vector<ChunkSeen> oldChunks = chunksOfId(script, c.id);
        const std::vector<ChunkSeen> newChunks = chunksOfId(rebuilt.bytes, c.id);
        ASSERT_GE(newChunks.size(), 3u);
        for (size_t k = 0; k + 1 < newChunks.size(); ++k) {
            const ChunkSeen& headerOf = oldChunks[std::min(k, oldChunks.size() - 2)];
            EXPECT_EQ(newChunks[k].word6, headerOf.word6) << k;
            EXPECT_EQ(newChunks[k].word10, headerOf.word10) << k;
        }
        EXPECT_EQ(newChunks.back().word6, oldChunks.back().word6);
        if (c.id != videoId) {
            // The last chunk of a sound or an image is kept.
            EXPECT_EQ(newChunks.back().media, oldChunks.back().media);
        }
        if (c.sameSize) {
            // No size and no entry changes: only media bytes of the object differ.
            ASSERT_EQ(rebuilt.bytes.size(), script.size());
            EXPECT_EQ(newChunks, oldChunks);
            const auto ranges = mediaRanges(script, c.id);
            for (size_t at = 0; at < script.size(); ++at) {
                if (script[at] != rebuilt.bytes[at]) {
                    const bool inMedia = std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) {
                        return static_cast<int64_t>(at) >= range.first && static_cast<int64_t>(at) < range.second;
                    });
                    ASSERT_TRUE(inMedia) << "byte " << at << " changed";
                }
            }
        }
        ASSERT_EQ(rebuilt.objects.size(), 1u);
        EXPECT_EQ(rebuilt.objects[0].id, static_cast<int32_t>(c.id));
        EXPECT_EQ(rebuilt.objects[0].newChunks, static_cast<int64_t>(newChunks.size()));
        int64_t newMedia = 0;
        for (const ChunkSeen& chunk : newChunks) {
            newMedia += chunk.media;
        }
        EXPECT_EQ(rebuilt.objects[0].newMediaBytes, newMedia);
    }
}

TEST(Rebuild, AnInputReadAFewBytesAtATimeGivesTheSameFile)
{
    // Windows that end inside chunk heads, headers, format blocks and colour tables.
    const Bytes script = sampleFile();
    const std::vector<Pack::Replacement> replacements{
        replacement(soundId, ScriptBuild::waveFile({}, countingBytes(3100))),
        replacement(imageId, ScriptBuild::bmpFile(9, 9, ScriptBuild::distinctColours(), countingBytes(81))),
        replacement(videoId, smackerPayload(1234)),
    };
    const Bytes whole = rebuild(script, replacements).bytes;
    ASSERT_FALSE(whole.empty());
    for (const int32_t window : {7, 64, 1000}) {
        SCOPED_TRACE(window);
        EXPECT_EQ(rebuild(script, replacements, window).bytes, whole);
    }
}

TEST(Rebuild, MiddleChunksTakeTheLargestOldSizeAndTheImageKeepsItsFirstByte)
{
    const Bytes script = sampleFile();
    // 5000 bytes over middle chunks of at most 1000: five of them.
    const Rebuilt sound = rebuild(script, {replacement(soundId, ScriptBuild::waveFile({}, countingBytes(4200)))});
    std::vector<int32_t> sizes;
    for (const ChunkSeen& chunk : chunksOfId(sound.bytes, soundId)) {
        sizes.push_back(chunk.media);
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{16, 1000, 1000, 1000, 1000, 200, 3}));

    // 201 bytes of rows' stream over middle chunks of at most 20.
    const Rebuilt image =
        rebuild(script, {replacement(imageId, ScriptBuild::bmpFile(20, 10, ScriptBuild::distinctColours(), countingBytes(200)))});
    sizes.clear();
    for (const ChunkSeen& chunk : chunksOfId(image.bytes, imageId)) {
        sizes.push_back(chunk.media);
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{1064, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 1, 2}));
    const auto file = parsed(image.bytes);
    const LegoIsland::MxChChunk& firstMiddle = file->listMxSt.streams[1].listMxDa.chunks[1];
    EXPECT_EQ(image.bytes[firstMiddle.bodyOffset() + 14], byteBeforeRows);

    // A video's first and last chunks keep their sizes as far as it reaches.
    struct VideoCase {
        size_t length;
        std::vector<int32_t> sizes;
    };
    const VideoCase videos[] = {
        {2000, {300, 300, 300, 300, 300, 300, 160, 40}},
        {320, {300, 0, 20}},
        {120, {120, 0, 0}},
        {4, {4, 0, 0}},
    };
    for (const VideoCase& v : videos) {
        SCOPED_TRACE(v.length);
        sizes.clear();
        for (const ChunkSeen& chunk : chunksOfId(rebuild(script, {replacement(videoId, smackerPayload(v.length))}).bytes, videoId)) {
            sizes.push_back(chunk.media);
        }
        EXPECT_EQ(sizes, v.sizes);
    }
}

TEST(Rebuild, SeveralObjectsAtOnceAndSmallVideos)
{
    const Bytes script = sampleFile();
    const auto before = ripWhole(script);
    const Bytes sound = ScriptBuild::waveFile({}, countingBytes(3333, 4));
    const Bytes video = smackerPayload(999, 9);
    const Rebuilt rebuilt = rebuild(script, {replacement(laterId, sound), replacement(videoId, video)});
    ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned);
    const auto after = ripWhole(rebuilt.bytes);
    EXPECT_EQ(after->read("-wav-6.wav"), sound);
    EXPECT_EQ(after->read("-smk-5.smk"), video);
    EXPECT_EQ(after->read("-wav-3.wav"), before->read("-wav-3.wav"));
    EXPECT_EQ(after->read("-bmp-4.bmp"), before->read("-bmp-4.bmp"));
    expectTableNamesTheStreams(rebuilt.bytes);
    ASSERT_EQ(rebuilt.objects.size(), 2u);
    EXPECT_EQ(rebuilt.objects[0].id, static_cast<int32_t>(videoId));
    EXPECT_EQ(rebuilt.objects[0].oldMediaBytes, 790);
    EXPECT_EQ(rebuilt.objects[0].newMediaBytes, 999);

    // A video of one or two chunks takes the whole file in what it has.
    for (const size_t chunkCount : {size_t{1}, size_t{2}}) {
        SCOPED_TRACE(chunkCount);
        std::vector<Bytes> payloads{smackerPayload(50)};
        payloads.resize(chunkCount, countingBytes(10));
        const Bytes small = ScriptBuild::ScriptBuilder::scriptFile({objectStream(ObjectType::movingPicture, 2, payloads)});
        const Bytes longer = smackerPayload(777, 1);
        const Rebuilt put = rebuild(small, {replacement(2, longer)});
        ASSERT_EQ(put.status, Pack::PlanStatus::planned);
        EXPECT_EQ(ripWhole(put.bytes)->read("-smk-2.smk"), longer);
        EXPECT_EQ(chunksOfId(put.bytes, 2).size(), chunkCount);
    }
}

TEST(Rebuild, AShortFirstChunkGrowsToHoldWhatExtractionReads)
{
    // Chunk 0 of the image stops inside the colour table, chunk 0 of the
    // sound inside its format block.
    Bytes header = imagePayloads()[0];
    header.resize(300);
    Bytes format = ScriptBuild::waveFormatPayload(oldFormat);
    format.resize(10);
    const Bytes script = ScriptBuild::ScriptBuilder::scriptFile({
        objectStream(ObjectType::stillImage, 1, {header, countingBytes(30), {}}),
        objectStream(ObjectType::sound, 2, {format, countingBytes(30), {}}),
    });
    const Bytes bmp = ScriptBuild::bmpFile(5, 5, ScriptBuild::distinctColours(), countingBytes(25, 1));
    const Bytes wav = ScriptBuild::waveFile({.channels = 2, .sampleRate = 8000, .bitsPerSample = 8}, countingBytes(64));
    const Rebuilt rebuilt = rebuild(script, {replacement(1, bmp), replacement(2, wav)});
    ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned);
    const auto after = ripWhole(rebuilt.bytes);
    EXPECT_EQ(after->read("-bmp-1.bmp"), bmp);
    EXPECT_EQ(after->read("-wav-2.wav"), wav);
    EXPECT_EQ(chunksOfId(rebuilt.bytes, 1)[0].media, 1064);
    EXPECT_EQ(chunksOfId(rebuilt.bytes, 2)[0].media, 16);

    // A picture without columns has no pixels, whatever its rows: it comes out as it went in.
    const Bytes empty = ScriptBuild::bmpFile(0, 1000, ScriptBuild::distinctColours(), {});
    const Rebuilt columnless = rebuild(script, {replacement(1, empty)});
    ASSERT_EQ(columnless.status, Pack::PlanStatus::planned);
    EXPECT_EQ(ripWhole(columnless.bytes)->read("-bmp-1.bmp"), empty);
}

TEST(Rebuild, InterleavedChunksOfOtherObjectsKeepTheirPlaces)
{
    // A composite object whose two children's chunks alternate in its stream,
    // with a pad chunk among them, and a stream after it.
    ObjectShape parent{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    parent.children = {leafObject(ObjectType::sound, 11, "hum"), leafObject(ObjectType::stillImage, 12, "sky")};
    const std::vector<DataShape> sound = markedChunks(11, soundPayloads());
    const std::vector<DataShape> image = markedChunks(12, imagePayloads());
    ScriptBuild::ScriptBuilder b;
    int32_t tableAt = 0;
    std::vector<int32_t> heads(2);
    b.riff([&] {
        b.mxHd();
        b.mark(tableAt).mxOf({0, 0});
        b.list(LegoIsland::Tag::MxSt, [&] {
            b.mark(heads[0]).mxSt([&] {
                b.mxOb(parent);
                b.list(LegoIsland::Tag::MxDa, [&] {
                    for (size_t k = 0; k < 4; ++k) {
                        b.mxCh(sound[k]).mxCh(image[k]);
                        if (k == 1) {
                            b.pad(6);
                        }
                    }
                    b.mxCh(sound[4]);
                });
            });
            b.mark(heads[1]).stream(objectStream(ObjectType::sound, 20, soundPayloads()));
        });
    });
    b.patchU32(tableAt + 12, static_cast<uint32_t>(heads[0])).patchU32(tableAt + 16, static_cast<uint32_t>(heads[1]));
    const Bytes script = b.take();
    const auto before = ripWhole(script);

    struct Case {
        const char* name;
        int32_t id;
        Bytes media;
        const char* suffix;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        // Two added middle chunks go right before the sound's last chunk.
        {"SoundLonger", 11, ScriptBuild::waveFile({}, countingBytes(4500)), "-wav-11.wav",
         {11, 12, 11, 12, 11, 12, 11, 12, 11, 11, 11}},
        // Its third middle chunk goes; the image's chunks stay where they were.
        {"SoundShorter", 11, ScriptBuild::waveFile({}, countingBytes(1500)), "-wav-11.wav", {11, 12, 11, 12, 11, 12, 12, 11}},
        {"ImageLonger", 12, ScriptBuild::bmpFile(8, 8, ScriptBuild::distinctColours(), countingBytes(64)), "-bmp-12.bmp",
         {11, 12, 11, 12, 11, 12, 11, 12, 12, 12, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rebuilt rebuilt = rebuild(script, {replacement(c.id, c.media)});
        ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned);
        std::vector<int32_t> order;
        for (const ChunkSeen& chunk : chunksOf(rebuilt.bytes)) {
            if (chunk.objectId != 20) {
                order.push_back(chunk.objectId);
            }
        }
        EXPECT_EQ(order, c.order);
        const auto after = ripWhole(rebuilt.bytes);
        EXPECT_EQ(after->read(c.suffix), c.media);
        expectSameOutputsBut(*before, *after, c.suffix);
        // The other object's chunks are the same chunks, headers and all.
        const int32_t other = c.id == 11 ? 12 : 11;
        EXPECT_EQ(chunksOfId(rebuilt.bytes, other), chunksOfId(script, other));
        expectTableNamesTheStreams(rebuilt.bytes);
    }
}

TEST(Rebuild, OnlyEntriesThatNameAMovedChunkHeadMove)
{
    // Entries: the two stream heads, a data chunk head after the sound, a
    // number that names no head, a head before the sound, and the sound's
    // own last chunk (which moves when middle chunks are added before it).
    const std::vector<DataShape> sound = markedChunks(1, soundPayloads());
    ScriptBuild::ScriptBuilder b;
    int32_t tableAt = 0;
    int32_t first = 0;
    int32_t second = 0;
    int32_t later = 0;
    int32_t soundLast = 0;
    int32_t formatChunk = 0;
    b.riff([&] {
        b.mxHd();
        b.mark(tableAt).mxOf(std::vector<uint32_t>(6, 0));
        b.list(LegoIsland::Tag::MxSt, [&] {
            b.mark(first).mxSt([&] {
                ObjectShape parent{.typeId = typeCode(ObjectType::composite), .name = "p", .objectId = 5};
                parent.children = {leafObject(ObjectType::sound, 1, "s"), leafObject(ObjectType::quiet6, 2, "q")};
                b.mxOb(parent);
                b.list(LegoIsland::Tag::MxDa, [&] {
                    b.mark(formatChunk).mxCh(sound[0]).mxCh(sound[1]).mxCh(sound[2]).mxCh(sound[3]);
                    b.mark(soundLast).mxCh(sound[4]);
                    b.mark(later).mxCh(DataShape{.objectId = 2, .payload = countingBytes(10)});
                });
            });
            b.mark(second).stream(objectStream(ObjectType::sound, 3, soundPayloads()));
        });
    });
    const std::vector<uint32_t> entries{static_cast<uint32_t>(first), static_cast<uint32_t>(second),
                                        static_cast<uint32_t>(later), static_cast<uint32_t>(later + 2),
                                        static_cast<uint32_t>(formatChunk), static_cast<uint32_t>(soundLast)};
    for (size_t i = 0; i < entries.size(); ++i) {
        b.patchU32(tableAt + 12 + static_cast<int32_t>(4 * i), entries[i]);
    }
    const Bytes script = b.take();
    ripWhole(script);

    // 1000 more sample bytes: one more middle chunk of 1000, 1022 bytes with its head.
    const int32_t growth = 1000 + 14 + 8;
    const Rebuilt rebuilt = rebuild(script, {replacement(1, ScriptBuild::waveFile(oldFormat, countingBytes(3500)))});
    ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned);
    ripWhole(rebuilt.bytes);
    const std::vector<uint32_t> moved{static_cast<uint32_t>(first), static_cast<uint32_t>(second + growth),
                                      static_cast<uint32_t>(later + growth), static_cast<uint32_t>(later + 2),
                                      static_cast<uint32_t>(formatChunk), static_cast<uint32_t>(soundLast + growth)};
    EXPECT_EQ(parsed(rebuilt.bytes)->mxOf.entries, moved);
    EXPECT_EQ(rebuilt.bytes.size(), script.size() + growth);
}

TEST(Rebuild, RefusesWhatCannotBePutBackNamingTheObjectAndTheReason)
{
    const Bytes script = ScriptBuild::ScriptBuilder::scriptFile({
        {leafObject(ObjectType::sound, soundId, "voice"), markedChunks(soundId, soundPayloads())},
        {leafObject(ObjectType::stillImage, imageId, "picture"), markedChunks(imageId, imagePayloads())},
        {leafObject(ObjectType::movingPicture, videoId, "movie"), markedChunks(videoId, videoPayloads())},
        objectStream(ObjectType::sound, 7, {ScriptBuild::waveFormatPayload(oldFormat), {}}),
        objectStream(ObjectType::stillImage, 8, {imagePayloads()[0], {}}),
        objectStream(ObjectType::sound, 9, {ScriptBuild::waveFormatPayload(oldFormat), {}, {}, {}}),
        objectStream(ObjectType::quiet6, 13, {countingBytes(20)}),
        {leafObject(ObjectType::sound, 14, "silent\x01"), {}},
        objectStream(ObjectType::movingPicture, 15, {[] { Bytes b = countingBytes(40); ScriptBuild::putTag(b, 26, "BABL"); return b; }(), {}}),
        objectStream(ObjectType::movingPicture, 16, {countingBytes(40), {}}),
    });
    const Bytes wav = ScriptBuild::waveFile({}, countingBytes(10));
    const Bytes bmp = ScriptBuild::bmpFile(2, 2, ScriptBuild::distinctColours(), countingBytes(4));
    const Bytes video = smackerPayload(10);
    Bytes wav24 = wav;
    ScriptBuild::putLittle(wav24, 34, 24, 2);
    ScriptBuild::putLittle(wav24, 32, 3, 2);
    Bytes compressedBmp = bmp;
    ScriptBuild::putLittle(compressedBmp, 30, 1, 4);
    struct Case {
        const char* name;
        std::vector<Pack::Replacement> replacements;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"UnknownId", {replacement(99, wav)}, {"object 99: no such object"}},
        {"SoundGivenABmp", {replacement(soundId, bmp)}, {"object 3 \"voice\": a sound takes a WAV file"}},
        {"ImageGivenAWav", {replacement(imageId, wav)}, {"object 4 \"picture\": a still image takes a BMP file"}},
        {"VideoGivenAWavNamedSmk", {replacement(videoId, wav, "movie.smk")}, {"object 5 \"movie\": a Smacker video takes a Smacker file"}},
        {"SoundGivenNothing", {replacement(soundId, {})}, {"object 3 \"voice\": a sound takes a WAV file"}},
        {"BrokenWav", {replacement(soundId, wav24, "voice.wav")}, {"object 3 \"voice\": voice.wav: not 8 or 16 bits per sample"}},
        {"BrokenBmp", {replacement(imageId, compressedBmp, "p.bmp")}, {"object 4 \"picture\": p.bmp: compressed"}},
        {"SoundOfTwoChunks", {replacement(7, wav)}, {"object 7 \"object\": a sound needs at least 3 data chunks, it has 2"}},
        {"ImageOfTwoChunks", {replacement(8, bmp)}, {"object 8 \"object\": a still image needs at least 3 data chunks, it has 2"}},
        {"EmptyMiddleChunks", {replacement(9, wav)}, {"object 9 \"object\": its middle chunks carry no bytes to take a size from"}},
        {"OtherType", {replacement(13, wav)}, {"object 13 \"object\": objects of type 6 cannot be put back"}},
        {"NoDataChunks", {replacement(14, wav)}, {"object 14 \"silent\\x01\": it has no data chunks"}},
        {"FlcAnimation", {replacement(15, bmp)}, {"object 15 \"object\": an FLC animation cannot be put back"}},
        {"PhonemeAnimation", {replacement(16, bmp)}, {"object 16 \"object\": a phoneme animation cannot be put back"}},
        {"SameIdTwice", {replacement(soundId, wav), replacement(soundId, wav)}, {"object 3 \"voice\": given twice"}},
        {"EveryRefusalIsTold",
         {replacement(99, wav), replacement(videoId, video), replacement(imageId, wav)},
         {"object 99: no such object", "object 4 \"picture\": a still image takes a BMP file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rebuilt rebuilt = rebuild(script, c.replacements);
        EXPECT_EQ(rebuilt.status, Pack::PlanStatus::refused);
        EXPECT_EQ(rebuilt.refusals, c.lines);
    }
    // The media the refusals were about is fine where it belongs.
    const Rebuilt fine = rebuild(script, {replacement(soundId, wav), replacement(imageId, bmp), replacement(videoId, video)});
    EXPECT_EQ(fine.status, Pack::PlanStatus::planned);
    EXPECT_EQ(fine.objects.size(), 3u);
}

TEST(Rebuild, ChunksWhoseSizesCannotBeFollowedAreRefused)
{
    const std::vector<DataShape> sound = markedChunks(1, soundPayloads());
    const auto fileWith = [&](const std::function<void(ScriptBuild::ScriptBuilder&)>& streams) {
        ScriptBuild::ScriptBuilder b;
        b.riff([&] {
            b.mxHd();
            b.list(LegoIsland::Tag::MxSt, [&] { streams(b); });
        });
        return b.take();
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string line;
    };
    const Case cases[] = {
        // A data chunk of 6 bytes: flags and the object id, no more.
        {"ChunkShorterThanItsHeader", fileWith([&](ScriptBuild::ScriptBuilder& b) {
             b.mxSt([&] {
                 b.mxOb(leafObject(ObjectType::sound, 1, "s"));
                 b.list(LegoIsland::Tag::MxDa, [&] {
                     b.mxCh(sound[0]).mxCh(sound[1]);
                     b.head(LegoIsland::Tag::MxCh, 6).u16(0).u32(1);
                     b.mxCh(sound[4]);
                 });
             });
         }),
         "object 1 \"s\": a data chunk is shorter than its header"},
        // Two data lists in one stream: the parse keeps the later one's head only.
        {"TwoDataLists", fileWith([&](ScriptBuild::ScriptBuilder& b) {
             b.mxSt([&] {
                 b.mxOb(leafObject(ObjectType::sound, 1, "s"));
                 b.list(LegoIsland::Tag::MxDa, [&] { b.mxCh(sound[0]).mxCh(sound[1]); });
                 b.list(LegoIsland::Tag::MxDa, [&] { b.mxCh(sound[2]).mxCh(sound[3]).mxCh(sound[4]); });
             });
         }),
         "object 1 \"s\": its data chunks lie outside its stream's data list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rebuilt rebuilt = rebuild(c.file, {replacement(1, ScriptBuild::waveFile({}, countingBytes(5000)))});
        EXPECT_EQ(rebuilt.status, Pack::PlanStatus::refused);
        EXPECT_EQ(rebuilt.refusals, std::vector<std::string>{c.line});
    }

    // Two offset tables: the entries of the first cannot be told where they lie.
    ScriptBuild::ScriptBuilder b;
    b.riff([&] {
        b.mxHd().mxOf({1, 2}).mxOf({3});
        b.streamList({streamOf(leafObject(ObjectType::sound, 1, "s"), soundPayloads())});
    });
    const Bytes twoTables = b.take();
    const Rebuilt longer = rebuild(twoTables, {replacement(1, ScriptBuild::waveFile({}, countingBytes(5000)))});
    EXPECT_EQ(longer.refusals, std::vector<std::string>{"object 1 \"s\": the file has more than one offset table"});
    // The same size moves nothing, so the tables do not matter.
    EXPECT_EQ(rebuild(twoTables, {replacement(1, ScriptBuild::waveFile(oldFormat, countingBytes(2500)))}).status,
              Pack::PlanStatus::planned);
}

TEST(Rebuild, ADamagedFileOrOneOfAnotherFormatIsNotRebuilt)
{
    const Bytes script = sampleFile();
    Bytes appended = script;
    appended.push_back(0);
    Bytes cut = script;
    cut.resize(cut.size() - 100);
    ScriptBuild::putLittle(cut, 4, static_cast<uint32_t>(cut.size() - 8), 4);
    Bytes stray = script;
    // A chunk of the sound's stream whose tag no longer reads.
    const auto file = parsed(script);
    ScriptBuild::putTag(stray, static_cast<size_t>(file->listMxSt.streams[0].listMxDa.chunks[2].offset), "MxCx");
    Bytes notScript = script;
    ScriptBuild::putTag(notScript, 8, "WAVE");
    struct Case {
        const char* name;
        Bytes file;
        Pack::PlanStatus status;
    };
    const Case cases[] = {
        {"BytesAppended", appended, Pack::PlanStatus::damaged},
        {"CutShort", cut, Pack::PlanStatus::damaged},
        {"UnreadableChunk", stray, Pack::PlanStatus::damaged},
        {"NotAScriptFile", notScript, Pack::PlanStatus::notScript},
        {"Empty", {}, Pack::PlanStatus::notScript},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rebuild(c.file, {replacement(videoId, smackerPayload(10))}).status, c.status);
        EXPECT_EQ(rebuild(c.file, {}).status, c.status);
    }
}

// Offset-table entries past the end of a file otherwise whole are a note of
// check, which calls the file OK: it is rebuilt, the entries kept.
TEST(Rebuild, OffsetTableEntriesPastTheEndAloneAreNoDamage)
{
    const std::vector<uint32_t> entries{0x7FFFFFF0, 0xFFFFFFFF};
    ScriptBuild::ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.mxOf(entries);
        b.list(LegoIsland::Tag::MxSt, [&] { b.stream(objectStream(ObjectType::sound, 1, soundPayloads())); });
    });
    const Bytes script = b.take();
    const TestSupport::RunResult check = checked(script);
    ASSERT_EQ(check.status, 0);
    ASSERT_TRUE(check.out.ends_with(": OK\n")) << check.out;
    const Rebuilt rebuilt = rebuild(script, {replacement(1, ScriptBuild::waveFile(oldFormat, countingBytes(4000)))});
    ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned);
    EXPECT_EQ(parsed(rebuilt.bytes)->mxOf.entries, entries);
    EXPECT_EQ(checked(rebuilt.bytes).status, 0);
}

// A picture header the extractor cannot read ends a check, which then does
// not call the file OK: such a file is not rebuilt either, whatever object
// the replacement is for.
TEST(Rebuild, AFileWhosePictureCheckCannotReadIsNotRebuilt)
{
    const Bytes script = sampleFile();
    const int64_t header = parsed(script)->listMxSt.streams[1].listMxDa.chunks[0].bodyOffset() + 14;
    const struct {
        const char* name;
        int32_t at;
        uint32_t value;
        int bytes;
    } cases[] = {
        {"FourBitsAPixel", LegoIsland::StillImage::bitsPerPixelAt, 4, 2},
        {"TwoPlanes", LegoIsland::StillImage::planesAt, 2, 2},
        {"NegativeWidth", LegoIsland::StillImage::widthAt, 0xFFFFFFF0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes broken = script;
        ScriptBuild::putLittle(broken, static_cast<size_t>(header + c.at), c.value, c.bytes);
        const TestSupport::RunResult check = checked(broken);
        EXPECT_NE(check.status, 0);
        EXPECT_FALSE(check.out.ends_with(": OK\n"));
        EXPECT_EQ(rebuild(broken, {replacement(videoId, smackerPayload(10))}).status, Pack::PlanStatus::damaged);
    }
}

TEST(Rebuild, TheOutputIsNeverTheInputAndIsWrittenWholeOrNotAtAll)
{
    const Bytes script = sampleFile();
    const TestSupport::TempDir dir;
    const std::string in = dir.write("in.si", script);
    TestSupport::addName(in, dir.file("link.si"));
    RipUtil::RipInput input(in);
    const Pack::ScriptFile file(input);
    Pack::Planned planned = Pack::planReplacements(file, {replacement(videoId, smackerPayload(4000))});
    ASSERT_EQ(planned.status, Pack::PlanStatus::planned);
    for (const std::string& name : {in, dir.file("link.si"), dir.file("./in.si")}) {
        SCOPED_TRACE(name);
        const Pack::Written written = Pack::writePlan(file, planned.plan, name);
        EXPECT_FALSE(written.written);
        EXPECT_EQ(written.failure, "It is the input file");
        EXPECT_EQ(TestSupport::readFile(in), script);
    }
    const Pack::Written nowhere = Pack::writePlan(file, planned.plan, dir.file("no/such/folder/out.si"));
    EXPECT_FALSE(nowhere.written);
    EXPECT_FALSE(nowhere.failure.empty());
#if !defined(_WIN32)
    EXPECT_EQ(nowhere.failure, "No such file or directory");
#endif
    // An existing file is replaced whole.
    const std::string out = dir.write("out.si", countingBytes(100000));
    ASSERT_TRUE(Pack::writePlan(file, planned.plan, out).written);
    EXPECT_EQ(static_cast<int64_t>(TestSupport::readFile(out).size()), planned.plan.outputSize);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.si", "link.si", "out.si"}));
}

TEST(Rebuild, MediaFilesAreReadWhole)
{
    const TestSupport::TempDir dir;
    const Bytes wav = ScriptBuild::waveFile({}, countingBytes(3000));
    EXPECT_EQ(Pack::readMediaFile(dir.write("a.wav", wav)), wav);
    EXPECT_THROW(Pack::readMediaFile(dir.file("missing.wav")), RipUtil::FileOpenException);
}
