#include "builder/FlcEncoding.h"

#include "builder/ByteHelpers.h"
#include "script/Format.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace ScriptBuild {

namespace {

constexpr int maximumRepeat = 127;  // a positive signed count byte
constexpr int maximumLiteral = 128; // a negative signed count byte
constexpr int maximumPairs = 127;   // literal pairs of one delta packet
constexpr int maximumWordRepeat = 128;
constexpr int64_t maximumSkip = 255;
// Unchanged cells between two changes cost less to rewrite than a new packet's pair.
constexpr int64_t bridgedGap = 4;

// Room for the header fields the extractors read, and more.
constexpr size_t headerMediaSize = 128;
// What the colour depth field states; the extractors do not read it.
constexpr uint16_t colourDepth = 8;

size_t cellIndex(const Picture& picture, int64_t row, int64_t column)
{
    return static_cast<size_t>(row * picture.width + column);
}

void appendByteRunRow(Bytes& bytes, const uint8_t* row, int32_t width)
{
    bytes.push_back(0);
    int32_t column = 0;
    // Length of the run of equal pixels starting at `from`, up to `limit`.
    auto sameRun = [&](int32_t from, int limit) {
        int32_t length = 1;
        while (from + length < width && length < limit && row[from + length] == row[from]) {
            ++length;
        }
        return length;
    };
    while (column < width) {
        const int32_t repeated = sameRun(column, maximumRepeat);
        if (repeated >= 3) {
            bytes.push_back(static_cast<uint8_t>(repeated));
            bytes.push_back(row[column]);
            column += repeated;
            continue;
        }
        int32_t length = 0;
        while (column + length < width && length < maximumLiteral && sameRun(column + length, 3) < 3) {
            ++length;
        }
        bytes.push_back(static_cast<uint8_t>(-length));
        bytes.insert(bytes.end(), row + column, row + column + length);
        column += length;
    }
}

// Writes the cells [start, start + cells) of `after`, counted from the start
// of `row` (`cells` even; the last pair may reach into the next row), as word
// repeats where three or more equal pairs follow each other, literals elsewhere.
void appendRun(DeltaPackets& packets, const Picture& after, int64_t row, int64_t start, int64_t cells, uint8_t skip)
{
    const int64_t rowStart = row * after.width;
    auto cellAt = [&](int64_t column) -> uint8_t {
        const auto index = static_cast<size_t>(rowStart + column);
        // A pair may end past the picture's last cell, where the reader drops it.
        return index < after.cells.size() ? after.cells[index] : 0;
    };
    auto samePair = [&](int64_t a, int64_t b) { return cellAt(a) == cellAt(b) && cellAt(a + 1) == cellAt(b + 1); };
    Bytes literal;
    auto flushLiteral = [&] {
        if (!literal.empty()) {
            packets.literal(skip, literal);
            skip = 0;
            literal.clear();
        }
    };
    const int64_t end = start + cells;
    for (int64_t pair = start; pair < end;) {
        int64_t repeated = 1;
        while (pair + 2 * repeated < end && repeated < maximumWordRepeat && samePair(pair, pair + 2 * repeated)) {
            ++repeated;
        }
        if (repeated >= 3) {
            flushLiteral();
            packets.repeat(skip, cellAt(pair), cellAt(pair + 1), static_cast<int>(repeated));
            skip = 0;
            pair += 2 * repeated;
            continue;
        }
        literal.push_back(cellAt(pair));
        literal.push_back(cellAt(pair + 1));
        if (literal.size() == 2 * maximumPairs) {
            flushLiteral();
        }
        pair += 2;
    }
    flushLiteral();
}

// The packets that bring the cells of `row` that differ between the pictures
// to their values in `after`.
void appendRowPackets(DeltaPackets& packets, const Picture& before, const Picture& after, int64_t row)
{
    const int64_t width = after.width;
    auto changed = [&](int64_t column) {
        const size_t index = cellIndex(after, row, column);
        return before.cells[index] != after.cells[index];
    };
    int64_t column = 0; // where the reader's write position stands in the row
    for (;;) {
        int64_t start = column;
        while (start < width && !changed(start)) {
            ++start;
        }
        if (start >= width) {
            return;
        }
        // A gap wider than one skip byte is closed by rewriting its cells.
        start = std::min(start, column + maximumSkip);
        int64_t end = start + 1;
        for (int64_t next = end; next < width && next - end < bridgedGap; ++next) {
            if (changed(next)) {
                end = next + 1;
            }
        }
        // Packets write whole pairs; an odd run takes the following cell along.
        const int64_t cells = (end - start + 1) / 2 * 2;
        appendRun(packets, after, row, start, cells, static_cast<uint8_t>(start - column));
        column = start + cells;
    }
}

std::optional<int64_t> firstChangedRow(const Picture& before, const Picture& after, bool fromBottom)
{
    for (int64_t i = 0; i < after.height; ++i) {
        const int64_t row = fromBottom ? after.height - 1 - i : i;
        const auto first = after.cells.begin() + static_cast<ptrdiff_t>(cellIndex(after, row, 0));
        if (!std::equal(first, first + after.width,
                        before.cells.begin() + static_cast<ptrdiff_t>(cellIndex(before, row, 0)))) {
            return row;
        }
    }
    return std::nullopt;
}

void assertSameSize(const Picture& before, const Picture& after)
{
    assert(before.width == after.width && before.height == after.height);
    assert(after.cells.size() == static_cast<size_t>(int64_t{after.width} * after.height));
    assert(before.cells.size() == after.cells.size());
    (void)before;
    (void)after;
}

} // namespace

Bytes encodeByteRun(const Picture& picture, bool bottomUp)
{
    Bytes bytes;
    for (int64_t i = 0; i < picture.height; ++i) {
        const int64_t row = bottomUp ? picture.height - 1 - i : i;
        appendByteRunRow(bytes, picture.cells.data() + cellIndex(picture, row, 0), picture.width);
    }
    return bytes;
}

DeltaPackets& DeltaPackets::leadingSkip(uint8_t columns)
{
    bytes_.push_back(columns);
    bytes_.push_back(0);
    return *this;
}

DeltaPackets& DeltaPackets::literal(uint8_t skip, std::span<const uint8_t> bytes)
{
    assert(!bytes.empty() && bytes.size() % 2 == 0 && bytes.size() <= 2 * maximumPairs);
    bytes_.push_back(skip);
    bytes_.push_back(static_cast<uint8_t>(bytes.size() / 2));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

DeltaPackets& DeltaPackets::literal(uint8_t skip, std::initializer_list<uint8_t> bytes)
{
    return literal(skip, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

DeltaPackets& DeltaPackets::repeat(uint8_t skip, uint8_t low, uint8_t high, int times)
{
    assert(times >= 1 && times <= maximumWordRepeat);
    bytes_.push_back(skip);
    bytes_.push_back(static_cast<uint8_t>(-times));
    bytes_.push_back(low);
    bytes_.push_back(high);
    return *this;
}

DeltaPackets& DeltaPackets::endLine(uint8_t skip)
{
    bytes_.push_back(skip);
    bytes_.push_back(0);
    return *this;
}

Bytes encodeFlcDelta(const Picture& before, const Picture& after)
{
    assertSameSize(before, after);
    const std::optional<int64_t> lastRow = firstChangedRow(before, after, true);
    if (!lastRow) {
        return {};
    }
    // Without the leading pair, a first row with nothing to change would
    // start with (0, 0), which the reader takes as a start column.
    DeltaPackets packets;
    packets.leadingSkip(0);
    for (int64_t row = 0; row <= *lastRow; ++row) {
        appendRowPackets(packets, before, after, row);
        if (row < *lastRow) {
            packets.endLine();
        }
    }
    return packets.bytes();
}

PhonemeDelta encodePhonemeDelta(const Picture& before, const Picture& after)
{
    assertSameSize(before, after);
    assert(after.height <= 65535);
    const std::optional<int64_t> topRow = firstChangedRow(before, after, false);
    if (!topRow) {
        return {};
    }
    // The offset word reaches 32767 rows up from the bottom at most (as a
    // positive number); higher up, unchanged rows below the changes are included.
    const int64_t bottomRow = std::max<int64_t>(*firstChangedRow(before, after, true), after.height - 1 - 32767);
    PhonemeDelta delta;
    delta.lineCount = static_cast<uint16_t>(bottomRow - *topRow + 1);
    delta.lineOffsetWord = static_cast<uint16_t>(after.height - 1 - bottomRow);
    DeltaPackets packets;
    packets.leadingSkip(0);
    for (int64_t row = bottomRow; row >= *topRow; --row) {
        appendRowPackets(packets, before, after, row);
        if (row > *topRow) {
            packets.endLine();
        }
    }
    delta.packets = packets.bytes();
    return delta;
}

Bytes animationHeaderMedia(uint16_t width, uint16_t height, bool flc, uint32_t speedMilliseconds)
{
    using namespace LegoIsland::Animation;
    Bytes media(headerMediaSize, 0);
    putLittle(media, frameRecordSizeAt, headerMediaSize, 4);
    putLittle(media, widthAt, width, 2);
    putLittle(media, heightAt, height, 2);
    putLittle(media, colourDepthAt, colourDepth, 2);
    putLittle(media, speedAt, speedMilliseconds, 4);
    if (flc) {
        putTag(media, flcSignatureAt, LegoIsland::Tag::BABL);
    }
    return media;
}

Bytes firstFrameMedia(const std::vector<Colour>& palette, std::span<const uint8_t> byteRun,
                      std::optional<uint32_t> statedSize)
{
    using namespace LegoIsland::Animation;
    assert(palette.size() <= static_cast<size_t>(colourCount));
    Bytes media(firstFrameDataAt + byteRun.size(), 0);
    putLittle(media, frameRecordSizeAt, static_cast<uint32_t>(media.size()), 4);
    for (size_t i = 0; i < palette.size(); ++i) {
        uint8_t* triplet = &media[colourTripletsAt + colourTripletSize * i];
        triplet[0] = palette[i].red;
        triplet[1] = palette[i].green;
        triplet[2] = palette[i].blue;
    }
    putLittle(media, firstSubRecordAt,
              statedSize.value_or(static_cast<uint32_t>(byteRun.size() + firstSubRecordHeader)), 4);
    putLittle(media, firstSubRecordAt + 4, firstSubRecordType, 2);
    std::copy(byteRun.begin(), byteRun.end(), media.begin() + firstFrameDataAt);
    return media;
}

Bytes laterFrameMedia(std::span<const uint8_t> packets, uint16_t lineCount, uint16_t lineOffsetWord,
                      std::optional<uint32_t> statedSize)
{
    using namespace LegoIsland::Animation;
    Bytes media(laterFrameDataAt + packets.size(), 0);
    putLittle(media, frameRecordSizeAt, static_cast<uint32_t>(media.size()), 4);
    putLittle(media, laterSubRecordAt,
              statedSize.value_or(static_cast<uint32_t>(packets.size() + laterSubRecordHeader)), 4);
    putLittle(media, laterSubRecordAt + 4, laterSubRecordType, 2);
    putLittle(media, lineCountAt, lineCount, 2);
    putLittle(media, lineOffsetWordAt, lineOffsetWord, 2);
    std::copy(packets.begin(), packets.end(), media.begin() + laterFrameDataAt);
    return media;
}

std::vector<Bytes> animationMedia(bool flc, const std::vector<Colour>& palette, const std::vector<Picture>& frames,
                                  uint32_t speedMilliseconds)
{
    assert(!frames.empty());
    const Picture& first = frames.front();
    std::vector<Bytes> media;
    media.push_back(animationHeaderMedia(static_cast<uint16_t>(first.width), static_cast<uint16_t>(first.height), flc,
                                         speedMilliseconds));
    media.push_back(firstFrameMedia(palette, encodeByteRun(first, !flc)));
    for (size_t k = 1; k < frames.size(); ++k) {
        if (flc) {
            media.push_back(laterFrameMedia(encodeFlcDelta(frames[k - 1], frames[k])));
        } else {
            const PhonemeDelta delta = encodePhonemeDelta(frames[k - 1], frames[k]);
            media.push_back(laterFrameMedia(delta.packets, delta.lineCount, delta.lineOffsetWord));
        }
    }
    media.push_back({});
    return media;
}

} // namespace ScriptBuild
