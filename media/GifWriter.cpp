#include "media/GifWriter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <functional>

namespace Writers {

namespace {

// Colour indices are whole bytes, so codes start at 9 bits.
constexpr int indexBits = 8;
constexpr int maximumCodeWidth = 12;
constexpr uint32_t tableCodes = uint32_t{1} << maximumCodeWidth;
constexpr int32_t largestSide = 65535;
constexpr size_t colourTableSize = 3 * Palette::size;

constexpr uint8_t extensionIntroducer = 0x21;
constexpr uint8_t graphicControlLabel = 0xF9;
constexpr uint8_t applicationLabel = 0xFF;
constexpr uint8_t imageSeparator = 0x2C;
constexpr uint8_t trailer = 0x3B;
constexpr size_t largestSubBlock = 255;

// Global colour table present, 8 bits per primary colour, not sorted, 2^(7 + 1) entries.
constexpr uint8_t screenFlags = 0x80 | (7 << 4) | 7;
// Disposal method 1: the frame stays on screen under the next one, so a later
// frame need only hold the cells that change.
constexpr uint8_t keepFrameFlags = 1 << 2;

// Packs codes least significant bit first into a buffer sized in advance.
class CodePacker {
public:
    explicit CodePacker(uint8_t* out) : out_(out) {}

    void put(uint32_t code, int width)
    {
        pending_ |= static_cast<uint64_t>(code) << pendingBits_;
        pendingBits_ += width;
        if (pendingBits_ >= 32) {
            for (int i = 0; i < 4; ++i) {
                *out_++ = static_cast<uint8_t>(pending_ >> (8 * i));
            }
            pending_ >>= 32;
            pendingBits_ -= 32;
        }
    }
    // Where the next whole byte goes.
    uint8_t* end() const { return out_; }
    // Goes on at `out` (the bytes before it moved there); bits not yet whole stay.
    void moveTo(uint8_t* out) { out_ = out; }
    // Writes the last bits, the unused high bits of the last byte 0; returns
    // the end of the data.
    uint8_t* finish()
    {
        for (; pendingBits_ > 0; pendingBits_ -= 8) {
            *out_++ = static_cast<uint8_t>(pending_);
            pending_ >>= 8;
        }
        return out_;
    }

private:
    uint8_t* out_;
    uint64_t pending_ = 0;
    int pendingBits_ = 0;
};

void appendLittle16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// True when the low bytes of `count` cells equal `indices`. Differences are
// gathered over a stretch before they are looked at, so the comparison runs
// on many cells at once.
bool sameIndices(const uint8_t* __restrict cells, const uint8_t* __restrict indices, size_t count)
{
    constexpr size_t stretch = 64;
    size_t at = 0;
    for (; at + stretch <= count; at += stretch) {
        uint8_t difference = 0;
        for (size_t i = at; i < at + stretch; ++i) {
            difference |= static_cast<uint8_t>(static_cast<uint8_t>(cells[i]) ^ indices[i]);
        }
        if (difference != 0) {
            return false;
        }
    }
    for (; at < count; ++at) {
        if (static_cast<uint8_t>(cells[at]) != indices[at]) {
            return false;
        }
    }
    return true;
}

void copyIndices(const uint8_t* __restrict cells, uint8_t* __restrict indices, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        indices[i] = static_cast<uint8_t>(cells[i]);
    }
}

// Where cell (column, row) of a picture `width` cells wide lies, row by row.
size_t cellOffset(int32_t column, int32_t row, int32_t width)
{
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
}

using Rectangle = CellArea;

// The smallest rectangle outside which `cells` and `indices` (both `width`
// cells a row) agree, searched only inside `within`, outside which they are
// known to agree; a width of 0 when they agree everywhere.
Rectangle changedRectangle(const uint8_t* cells, const uint8_t* indices, int32_t width, Rectangle within)
{
    if (within.empty()) {
        return {};
    }
    const auto rowStart = [&](int32_t row) { return cellOffset(within.left, row, width); };
    const auto columns = static_cast<size_t>(within.width);
    const int32_t end = within.top + within.height;
    int32_t top = within.top;
    while (top < end && sameIndices(cells + rowStart(top), indices + rowStart(top), columns)) {
        ++top;
    }
    if (top == end) {
        return {};
    }
    int32_t bottom = end - 1;
    while (sameIndices(cells + rowStart(bottom), indices + rowStart(bottom), columns)) {
        --bottom;
    }
    // Each row is only searched outside the columns already known to change.
    const int32_t last = within.left + within.width - 1;
    int32_t left = last + 1;
    int32_t right = within.left - 1;
    for (int32_t row = top; row <= bottom; ++row) {
        const uint8_t* rowCells = cells + cellOffset(0, row, width);
        const uint8_t* rowIndices = indices + cellOffset(0, row, width);
        for (int32_t column = within.left; column < left; ++column) {
            if (static_cast<uint8_t>(rowCells[column]) != rowIndices[column]) {
                left = column;
                break;
            }
        }
        for (int32_t column = last; column > right; --column) {
            if (static_cast<uint8_t>(rowCells[column]) != rowIndices[column]) {
                right = column;
                break;
            }
        }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

// The LZW encoder with its string table: the code of each string that is a
// known string (its prefix code) plus one more index, found directly by index
// and prefix. Each lookup waits for the one before, so it is a single load; a
// hash table took twice as long. Strings of one index are mostly looked up
// with prefixes made a little earlier, so the codes of one index lie together.
// The table (2 MB) is emptied after each image by forgetting only the strings
// it added, so one encoder serves every image of a file.
class LzwEncoder {
public:
    LzwEncoder() : codes_(size_t{tableCodes} << indexBits, 0) {}

    // Encodes the indices of a rectangle, `rows` rows of `columns` indices
    // with `stride` indices from the start of one row to the next, replacing
    // `out`. With `drain`, the code stream is handed to it as it grows, in
    // pieces of more than `drainFrom` bytes, `out` keeping what it does not
    // take (it returns how many bytes it took from the front) and the rest of
    // the stream: a large picture's codes need not be held whole.
    void encode(const uint8_t* first, size_t columns, size_t rows, size_t stride, int minimumCodeSize,
                std::vector<uint8_t>& out, const std::function<size_t(std::span<const uint8_t>)>& drain = {})
    {
        assert(minimumCodeSize >= 2 && minimumCodeSize <= indexBits);
        const uint32_t clearCode = uint32_t{1} << minimumCodeSize;
        const uint32_t endCode = clearCode + 1;
        const uint32_t firstFreeCode = clearCode + 2;
        const int firstWidth = minimumCodeSize + 1;

        // Every code stands for at least one index; clear codes come at most
        // once per (tableCodes - firstFreeCode) of them, and no code is wider
        // than 12 bits.
        const size_t count = columns * rows;
        const auto packedBound = [&](size_t indices) {
            const size_t codeCount = indices + 3 + indices / (tableCodes - firstFreeCode);
            return (codeCount * maximumCodeWidth + 7) / 8;
        };
        // Drained, the stream needs room for what is not yet taken and one
        // more row (the check comes after each row), a clear code and a few
        // codes of the row's end more than the row alone.
        const size_t room = drain ? std::min(packedBound(count), drainFrom + packedBound(columns + 2) + 8)
                                  : packedBound(count);
        if (out.size() < room) {
            out.resize(room);
        }

        CodePacker packer(out.data());
        int width = firstWidth;
        packer.put(clearCode, width);
        if (count == 0) {
            packer.put(endCode, width);
            out.resize(static_cast<size_t>(packer.finish() - out.data()));
            return;
        }

        // Kept in locals: the packer's byte stores could otherwise change
        // them as far as the compiler knows, and the lookup would reload them.
        uint16_t* const codes = codes_.data();
        uint32_t* const used = used_.data();
        uint32_t nextCode = firstFreeCode;
        uint32_t prefix = first[0];
        for (size_t row = 0; row < rows; ++row) {
            const uint8_t* indices = first + row * stride;
            for (size_t column = row == 0 ? 1 : 0; column < columns; ++column) {
                const uint32_t index = indices[column];
                const uint32_t slot = index << maximumCodeWidth | prefix;
                if (codes[slot] != 0) {
                    prefix = codes[slot];
                    continue;
                }
                packer.put(prefix, width);
                if (nextCode < tableCodes) {
                    codes[slot] = static_cast<uint16_t>(nextCode);
                    used[nextCode] = slot;
                    // The decoder, a code behind, widens its codes at the same point.
                    if (nextCode == uint32_t{1} << width) {
                        ++width;
                    }
                    ++nextCode;
                } else {
                    packer.put(clearCode, width);
                    forget(firstFreeCode, nextCode);
                    width = firstWidth;
                    nextCode = firstFreeCode;
                }
                prefix = index;
            }
            if (drain && packer.end() - out.data() > static_cast<std::ptrdiff_t>(drainFrom)) {
                const auto packed = static_cast<size_t>(packer.end() - out.data());
                const size_t taken = drain(std::span<const uint8_t>(out.data(), packed));
                std::copy(out.begin() + static_cast<std::ptrdiff_t>(taken),
                          out.begin() + static_cast<std::ptrdiff_t>(packed), out.begin());
                packer.moveTo(out.data() + (packed - taken));
            }
        }
        forget(firstFreeCode, nextCode);
        packer.put(prefix, width);
        // After the last code the decoder adds a string of its own, which may
        // widen the end code.
        if (nextCode == uint32_t{1} << width && width < maximumCodeWidth) {
            ++width;
        }
        packer.put(endCode, width);
        out.resize(static_cast<size_t>(packer.finish() - out.data()));
    }

    // Bytes of code stream held before they are drained.
    static constexpr size_t drainFrom = size_t{1} << 20;

private:
    // Empties the table after the strings [from, to) were added, touching only their entries.
    void forget(uint32_t from, uint32_t to)
    {
        for (uint32_t code = from; code < to; ++code) {
            codes_[used_[code]] = 0;
        }
    }

    std::vector<uint16_t> codes_;
    // The slot of each code's string in `codes_`.
    std::array<uint32_t, tableCodes> used_{};
};

uint16_t gifFrameDelay(std::optional<uint32_t> speedMilliseconds)
{
    constexpr uint32_t fallbackDelay = 10;
    constexpr uint32_t slowestSpeed = 10000;
    constexpr uint32_t shortestDelay = 2;
    if (!speedMilliseconds || *speedMilliseconds == 0 || *speedMilliseconds > slowestSpeed) {
        return fallbackDelay;
    }
    return static_cast<uint16_t>(std::max((*speedMilliseconds + 5) / 10, shortestDelay));
}

std::vector<uint8_t> encodeGifLzw(std::span<const uint8_t> indices, int minimumCodeSize)
{
    std::vector<uint8_t> out;
    LzwEncoder().encode(indices.data(), indices.size(), 1, indices.size(), minimumCodeSize, out);
    return out;
}

GifWriter::GifWriter(RipUtil::OutputFile file, int32_t width, int32_t height, const Palette& palette)
    : file_(std::move(file)), width_(width), height_(height)
{
    assert(width >= 1 && width <= largestSide && height >= 1 && height <= largestSide);
    if (!file_.isOpen()) {
        return;
    }
    // Setting the table up costs more than encoding a small picture: one for
    // every frame of the file.
    encoder_ = std::make_unique<LzwEncoder>();
    std::vector<uint8_t> head{'G', 'I', 'F', '8', '9', 'a'};
    appendLittle16(head, static_cast<uint32_t>(width));
    appendLittle16(head, static_cast<uint32_t>(height));
    head.push_back(screenFlags);
    head.push_back(0); // background colour index
    head.push_back(0); // no pixel aspect ratio given
    for (size_t index = 0; index < Palette::size; ++index) {
        const uint32_t colour = palette.colourOf(index);
        head.push_back(static_cast<uint8_t>(colour));       // red
        head.push_back(static_cast<uint8_t>(colour >> 8));  // green
        head.push_back(static_cast<uint8_t>(colour >> 16)); // blue
    }
    // The application extension that makes players loop: sub-block 1 holds a
    // loop count of 0, for ever.
    const uint8_t loopForever[] = {extensionIntroducer, applicationLabel, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                   '2', '.', '0', 3, 1, 0, 0, 0};
    head.insert(head.end(), std::begin(loopForever), std::end(loopForever));
    assert(head.size() == 13 + colourTableSize + sizeof loopForever);
    file_.write(head);
}

void GifWriter::addFrame(const PalettedImage& picture, uint16_t delayHundredths)
{
    addFrame(picture, delayHundredths, CellArea{0, 0, width_, height_});
}

void GifWriter::addFrame(const PalettedImage& picture, uint16_t delayHundredths, const CellArea& changedWithin)
{
    assert(picture.width() == width_ && picture.height() == height_);
    if (!file_.isOpen()) {
        return;
    }
    const uint8_t* cells = picture.cells().data();
    Rectangle area{0, 0, width_, height_};
    if (firstFrame_) {
        previous_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        copyIndices(cells, previous_.data(), previous_.size());
        firstFrame_ = false;
    } else {
        // Only where the frame may have changed is it compared: a frame that
        // changes a few cells of a large picture costs those cells.
        const int32_t left = std::clamp(changedWithin.left, 0, width_);
        const int32_t top = std::clamp(changedWithin.top, 0, height_);
        const Rectangle within{left, top, std::clamp(changedWithin.width, 0, width_ - left),
                               std::clamp(changedWithin.height, 0, height_ - top)};
        area = changedRectangle(cells, previous_.data(), width_, within);
        if (area.width == 0) {
            area = {0, 0, 1, 1};
        }
        for (int32_t row = area.top; row < area.top + area.height; ++row) {
            const size_t start = cellOffset(area.left, row, width_);
            copyIndices(cells + start, previous_.data() + start, static_cast<size_t>(area.width));
        }
    }

    std::vector<uint8_t> head{extensionIntroducer, graphicControlLabel, 4, keepFrameFlags};
    appendLittle16(head, delayHundredths);
    head.push_back(0); // no transparent colour
    head.push_back(0); // end of the extension
    head.push_back(imageSeparator);
    appendLittle16(head, static_cast<uint32_t>(area.left));
    appendLittle16(head, static_cast<uint32_t>(area.top));
    appendLittle16(head, static_cast<uint32_t>(area.width));
    appendLittle16(head, static_cast<uint32_t>(area.height));
    head.push_back(0); // no local colour table, not interlaced
    head.push_back(indexBits);
    file_.write(head);
    // The code stream goes out in whole sub-blocks as it grows; the last,
    // shorter one at the end.
    const auto writeSubBlocks = [this](std::span<const uint8_t> codes, bool last) {
        size_t at = 0;
        while (at < codes.size() && (last || codes.size() - at >= largestSubBlock)) {
            const auto length = static_cast<uint8_t>(std::min(largestSubBlock, codes.size() - at));
            file_.write(&length, 1);
            file_.write(codes.data() + at, length);
            at += length;
        }
        return at;
    };
    // The area is encoded from the copy just brought up to date.
    const uint8_t* first = previous_.data() + cellOffset(area.left, area.top, width_);
    encoder_->encode(first, static_cast<size_t>(area.width), static_cast<size_t>(area.height),
                     static_cast<size_t>(width_), indexBits, encoded_,
                     [&](std::span<const uint8_t> codes) { return writeSubBlocks(codes, false); });
    writeSubBlocks(encoded_, true);
    const uint8_t blockEnd = 0;
    file_.write(&blockEnd, 1);
}

GifWriter::~GifWriter() = default;

bool GifWriter::close()
{
    if (file_.isOpen()) {
        file_.write(&trailer, 1);
    }
    return file_.close();
}

} // namespace Writers
