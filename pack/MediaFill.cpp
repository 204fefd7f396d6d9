#include "pack/MediaFill.h"

#include "script/Format.h"

#include <algorithm>
#include <numeric>

namespace Pack {

using namespace LegoIsland;

namespace {

void putLittle(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

int64_t mediaStart(const MxChChunk& chunk)
{
    return int64_t{static_cast<uint32_t>(chunk.bodyOffset())} + mxChHeaderSize;
}

// The old media of `chunk` from `from` on, as a piece of the input.
std::vector<Piece> oldMediaFrom(const MxChChunk& chunk, int64_t from)
{
    const int64_t length = mediaLength(chunk) - from;
    if (length <= 0) {
        return {};
    }
    return {Piece{mediaStart(chunk) + from, length, {}}};
}

ObjectFill keptSlots(ChunkList chunks)
{
    ObjectFill fill;
    for (const MxChChunk* chunk : chunks) {
        fill.slots.push_back({ObjectFill::What::kept, NewChunk{chunk, {}, mediaLength(*chunk)}});
    }
    return fill;
}

// Chunk 0 of a sound or an image: `head` (new bytes, at least as long as
// what extraction reads of it), then the old media that follows as it was.
void rewriteFirst(ObjectFill& fill, Plan& plan, ChunkList chunks, std::vector<uint8_t> head)
{
    const MxChChunk& first = *chunks.front();
    const auto headLength = static_cast<int64_t>(head.size());
    NewChunk chunk{&first, {}, std::max<int64_t>(mediaLength(first), headLength)};
    chunk.media.push_back(Piece{-1, headLength, plan.hold(std::move(head))});
    for (const Piece& rest : oldMediaFrom(first, headLength)) {
        chunk.media.push_back(rest);
    }
    fill.slots.front() = {ObjectFill::What::rewritten, std::move(chunk)};
}

// The middle chunks (1 to n - 2) take `stream`, `total` bytes.
void fillMiddle(ObjectFill& fill, ChunkList chunks, const std::vector<Piece>& stream, int64_t total)
{
    const size_t oldCount = chunks.size() - 2;
    std::vector<int64_t> sizes;
    int64_t oldTotal = 0;
    int64_t largest = 0;
    for (size_t k = 1; k <= oldCount; ++k) {
        sizes.push_back(mediaLength(*chunks[k]));
        oldTotal += sizes.back();
        largest = std::max(largest, sizes.back());
    }
    if (total != oldTotal) {
        if (largest == 0 && total > 0) {
            fill.refusal = "its middle chunks carry no bytes to take a size from";
            return;
        }
        const int64_t count = largest == 0 ? 1 : std::max<int64_t>(1, (total + largest - 1) / largest);
        sizes.assign(static_cast<size_t>(count), largest);
        sizes.back() = total - (count - 1) * largest;
    }
    int64_t at = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        NewChunk chunk{chunks[std::min(i + 1, oldCount)], slicePieces(stream, at, sizes[i]), sizes[i]};
        at += sizes[i];
        if (i < oldCount) {
            fill.slots[i + 1] = {ObjectFill::What::rewritten, std::move(chunk)};
        } else {
            fill.added.push_back(std::move(chunk));
        }
    }
    for (size_t i = sizes.size(); i < oldCount; ++i) {
        fill.slots[i + 1] = {ObjectFill::What::dropped, {}};
    }
}

} // namespace

int64_t ObjectFill::mediaBytes() const
{
    int64_t total = 0;
    for (const Slot& slot : slots) {
        total += slot.what == What::dropped ? 0 : slot.chunk.mediaLength;
    }
    for (const NewChunk& chunk : added) {
        total += chunk.mediaLength;
    }
    return total;
}

int64_t ObjectFill::chunkCount() const
{
    const auto inPlace = std::count_if(slots.begin(), slots.end(), [](const Slot& slot) { return slot.what != What::dropped; });
    return static_cast<int64_t>(inPlace) + static_cast<int64_t>(added.size());
}

std::vector<Piece> slicePieces(std::span<const Piece> pieces, int64_t from, int64_t length)
{
    std::vector<Piece> slice;
    int64_t start = 0;
    for (const Piece& piece : pieces) {
        const int64_t end = start + piece.length;
        const int64_t first = std::max(from, start);
        const int64_t last = std::min(from + length, end);
        if (first < last) {
            Piece part = piece;
            part.length = last - first;
            if (piece.inputOffset >= 0) {
                part.inputOffset = piece.inputOffset + (first - start);
            } else {
                part.bytes = piece.bytes.subspan(static_cast<size_t>(first - start), static_cast<size_t>(part.length));
            }
            slice.push_back(part);
        }
        start = end;
    }
    return slice;
}

ObjectFill fillSound(RipUtil::RipInput&, Plan& plan, ChunkList chunks, const Writers::WaveContent& wave)
{
    ObjectFill fill = keptSlots(chunks);
    std::vector<uint8_t> format(SoundFormat::size);
    putLittle(format, SoundFormat::formatCodeAt, 1, 2);
    putLittle(format, SoundFormat::channelsAt, wave.channels, 2);
    putLittle(format, SoundFormat::sampleRateAt, wave.sampleRate, 4);
    putLittle(format, SoundFormat::bytesPerSecondAt, wave.bytesPerSecond, 4);
    putLittle(format, SoundFormat::blockAlignAt, wave.blockAlign, 2);
    putLittle(format, SoundFormat::bitsPerSampleAt, wave.bitsPerSample, 2);
    rewriteFirst(fill, plan, chunks, std::move(format));
    const auto total = static_cast<int64_t>(wave.samples.size());
    fillMiddle(fill, chunks, {Piece{-1, total, wave.samples}}, total);
    return fill;
}

ObjectFill fillImage(RipUtil::RipInput& input, Plan& plan, ChunkList chunks, const Writers::BmpContent& bmp)
{
    using namespace StillImage;
    ObjectFill fill = keptSlots(chunks);
    const MxChChunk& first = *chunks.front();

    // What extraction reads of chunk 0, over the old bytes; the reserved
    // byte of every colour and the fields extraction passes over are kept.
    constexpr int32_t headLength = colourTableAt + colourCount * colourEntrySize;
    std::vector<uint8_t> head(headLength);
    const std::span<const uint8_t> old = readMedia(input, first);
    std::copy_n(old.begin(), std::min<size_t>(old.size(), head.size()), head.begin());
    const int64_t stride = (int64_t{bmp.width} + 3) / 4 * 4;
    const int64_t rowBytes = stride * bmp.height;
    putLittle(head, widthAt, static_cast<uint32_t>(bmp.width), 4);
    putLittle(head, heightAt, static_cast<uint32_t>(bmp.height), 4);
    putLittle(head, planesAt, 1, 2);
    putLittle(head, bitsPerPixelAt, 8, 2);
    putLittle(head, imageSizeAt, static_cast<uint32_t>(rowBytes), 4);
    for (int32_t i = 0; i < colourCount; ++i) {
        const size_t at = static_cast<size_t>(colourTableAt + i * colourEntrySize);
        for (size_t c = 0; c < 3; ++c) {
            head[at + c] = i < bmp.colourCount ? bmp.colourTable[static_cast<size_t>(i * colourEntrySize) + c] : 0;
        }
    }
    rewriteFirst(fill, plan, chunks, std::move(head));

    // Extraction passes over the first byte of the rows' stream; the old one stays.
    std::vector<uint8_t> stream(static_cast<size_t>(1 + rowBytes));
    for (size_t k = 1; k + 1 < chunks.size(); ++k) {
        if (mediaLength(*chunks[k]) > 0) {
            stream[0] = static_cast<uint8_t>(readMediaField(input, *chunks[k], 0, 1));
            break;
        }
    }
    for (int64_t row = 0; bmp.width > 0 && row < bmp.height; ++row) {
        const auto from = bmp.pixels.begin() + static_cast<std::ptrdiff_t>((bmp.height - 1 - row) * int64_t{bmp.width});
        std::copy_n(from, bmp.width, stream.begin() + static_cast<std::ptrdiff_t>(1 + row * stride));
    }
    const auto total = static_cast<int64_t>(stream.size());
    fillMiddle(fill, chunks, {Piece{-1, total, plan.hold(std::move(stream))}}, total);
    return fill;
}

ObjectFill fillSmacker(RipUtil::RipInput&, Plan&, ChunkList chunks, std::span<const uint8_t> video)
{
    ObjectFill fill = keptSlots(chunks);
    const auto length = static_cast<int64_t>(video.size());
    const std::vector<Piece> whole{Piece{-1, length, video}};
    const auto place = [&](size_t slot, int64_t from, int64_t count) {
        fill.slots[slot] = {ObjectFill::What::rewritten, NewChunk{chunks[slot], slicePieces(whole, from, count), count}};
    };
    const size_t n = chunks.size();
    if (n == 1) {
        place(0, 0, length);
        return fill;
    }
    // The first and the last chunk keep their sizes as far as the video reaches.
    const int64_t firstLength = std::min<int64_t>(mediaLength(*chunks.front()), length);
    const int64_t rest = length - firstLength;
    const int64_t lastLength = n == 2 ? rest : std::min<int64_t>(mediaLength(*chunks.back()), rest);
    place(0, 0, firstLength);
    place(n - 1, length - lastLength, lastLength);
    if (n > 2) {
        const int64_t middle = rest - lastLength;
        fillMiddle(fill, chunks, slicePieces(whole, firstLength, middle), middle);
    }
    return fill;
}

} // namespace Pack
