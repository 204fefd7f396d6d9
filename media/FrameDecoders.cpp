#include "media/FrameDecoders.h"

#include <algorithm>
#include <limits>

namespace LegoIsland {

namespace {

// Writes into the cells of one image by cell index. Positions are 64-bit and
// may lie anywhere: damaged data moves them far outside the picture, and
// only the part of a run that falls on existing cells is written.
// It also keeps the rectangle of the cells it wrote, so that what follows a
// frame need look at no other cell.
class CellWriter {
public:
    explicit CellWriter(Writers::PalettedImage& image)
        : cells_(image.cells()), count_(static_cast<int64_t>(image.cells().size())), width_(image.width())
    {
    }

    void fill(int64_t position, int64_t length, uint8_t value)
    {
        const Range range = clip(position, length);
        std::fill(cells_.begin() + range.first, cells_.begin() + range.last, value);
    }

    void copy(int64_t position, std::span<const uint8_t> bytes)
    {
        const Range range = clip(position, static_cast<int64_t>(bytes.size()));
        if (range.first == range.last) {
            return;
        }
        std::copy(bytes.begin() + (range.first - position), bytes.begin() + (range.last - position),
                  cells_.begin() + range.first);
    }

    // `pairs` times the two cells low, high.
    void fillPairs(int64_t position, int64_t pairs, uint8_t low, uint8_t high)
    {
        const Range range = clip(position, 2 * pairs);
        for (int64_t cell = range.first; cell < range.last; ++cell) {
            cells_[static_cast<size_t>(cell)] = (cell - position) % 2 == 0 ? low : high;
        }
    }

    // The smallest rectangle holding every cell written so far.
    Writers::CellArea written() const
    {
        if (top_ > bottom_) {
            return {};
        }
        return {static_cast<int32_t>(left_), static_cast<int32_t>(top_), static_cast<int32_t>(right_ - left_ + 1),
                static_cast<int32_t>(bottom_ - top_ + 1)};
    }

private:
    struct Range {
        int64_t first;
        int64_t last;
    };

    // The cells of [position, position + length) that exist, noted as
    // written; empty when none do.
    Range clip(int64_t position, int64_t length)
    {
        const int64_t first = std::max<int64_t>(position, 0);
        const int64_t last = std::min<int64_t>(position + length, count_);
        if (first >= last) {
            return Range{0, 0};
        }
        const int64_t firstRow = first / width_;
        const int64_t lastRow = (last - 1) / width_;
        top_ = std::min(top_, firstRow);
        bottom_ = std::max(bottom_, lastRow);
        // A run that goes on past its row's end covers whole rows' width.
        left_ = std::min(left_, firstRow == lastRow ? first % width_ : 0);
        right_ = std::max(right_, firstRow == lastRow ? (last - 1) % width_ : width_ - 1);
        return Range{first, last};
    }

    std::span<uint8_t> cells_;
    int64_t count_;
    int64_t width_;
    int64_t top_ = std::numeric_limits<int64_t>::max();
    int64_t bottom_ = -1;
    int64_t left_ = std::numeric_limits<int64_t>::max();
    int64_t right_ = -1;
};

// The reading position in one frame's data.
class DataReader {
public:
    explicit DataReader(std::span<const uint8_t> data) : data_(data) {}

    size_t left() const { return data_.size() - at_; }
    uint8_t next() { return data_[at_++]; }
    // Up to `count` bytes, fewer when the data ends first.
    std::span<const uint8_t> take(size_t count)
    {
        const auto taken = data_.subspan(at_, std::min(count, left()));
        at_ += taken.size();
        return taken;
    }

private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
};

void decodeByteRunRows(std::span<const uint8_t> data, Writers::PalettedImage& image, bool bottomUp)
{
    CellWriter cells(image);
    DataReader reader(data);
    const int64_t width = image.width();
    const int32_t height = image.height();
    for (int32_t i = 0; i < height; ++i) {
        const int64_t row = bottomUp ? height - 1 - i : i;
        if (reader.left() == 0) {
            return;
        }
        reader.next(); // the row's leading byte carries nothing
        int64_t position = row * width;
        int64_t remaining = width;
        while (remaining > 0) {
            if (reader.left() == 0) {
                return;
            }
            const auto count = static_cast<int8_t>(reader.next());
            if (count < 0) {
                const int64_t length = -int64_t{count};
                const auto literal = reader.take(static_cast<size_t>(length));
                cells.copy(position, literal);
                if (static_cast<int64_t>(literal.size()) < length) {
                    return;
                }
                position += length;
                remaining -= length;
            } else {
                // A count of 0 still has its value byte, which is consumed unused.
                if (reader.left() == 0) {
                    return;
                }
                const uint8_t value = reader.next();
                cells.fill(position, count, value);
                position += count;
                remaining -= count;
            }
        }
    }
}

// Where the next packet of the current row writes, and how much of the row's
// width its skips and writes have not covered yet.
struct LineState {
    int64_t position = 0;
    int64_t remaining = 0;
};

enum class PairOutcome { applied, lineEnd, dataEnd };

// Reads one (skip, count) pair with its payload and applies it to the row.
PairOutcome applyPair(DataReader& reader, CellWriter& cells, LineState& line)
{
    if (reader.left() < 2) {
        return PairOutcome::dataEnd;
    }
    const uint8_t skip = reader.next();
    const auto count = static_cast<int8_t>(reader.next());
    line.remaining -= skip;
    if (count == 0) {
        return PairOutcome::lineEnd;
    }
    if (line.remaining <= 0) {
        // The row is used up: the pair is dropped and what would have been its
        // payload is read as the next pair.
        return PairOutcome::applied;
    }
    line.position += skip;
    if (count < 0) {
        const int64_t pairs = -int64_t{count};
        if (reader.left() < 2) {
            return PairOutcome::dataEnd;
        }
        const uint8_t low = reader.next();
        const uint8_t high = reader.next();
        cells.fillPairs(line.position, pairs, low, high);
        line.position += 2 * pairs;
        line.remaining -= 2 * pairs;
    } else {
        const int64_t length = 2 * int64_t{count};
        const auto literal = reader.take(static_cast<size_t>(length));
        cells.copy(line.position, literal);
        if (static_cast<int64_t>(literal.size()) < length) {
            return PairOutcome::dataEnd;
        }
        line.position += length;
        line.remaining -= length;
    }
    return PairOutcome::applied;
}

// The offset on the first row that a leading (offset, 0) pair gives, or 0
// when the data does not start with one (its bytes are then read as a packet).
int64_t readLeadingSkip(DataReader& reader, std::span<const uint8_t> data)
{
    if (data.size() < 2 || data[1] != 0) {
        return 0;
    }
    const uint8_t skip = reader.next();
    reader.next();
    return skip;
}

} // namespace

void decodeByteRun(std::span<const uint8_t> data, Writers::PalettedImage& image)
{
    decodeByteRunRows(data, image, false);
}

void decodeByteRunBottomUp(std::span<const uint8_t> data, Writers::PalettedImage& image)
{
    decodeByteRunRows(data, image, true);
}

Writers::CellArea decodeFlcDelta(std::span<const uint8_t> data, Writers::PalettedImage& image)
{
    CellWriter cells(image);
    DataReader reader(data);
    const int64_t width = image.width();
    const int64_t leadingSkip = readLeadingSkip(reader, data);
    LineState line{leadingSkip, width - leadingSkip};
    // Each pair consumes bytes, so the loop ends with the data; rows past the
    // picture's last take no writes.
    for (int64_t row = 0;;) {
        const PairOutcome outcome = applyPair(reader, cells, line);
        if (outcome == PairOutcome::dataEnd) {
            return cells.written();
        }
        if (outcome == PairOutcome::lineEnd) {
            ++row;
            line = LineState{row * width, width};
        }
    }
}

Writers::CellArea decodePhonemeDelta(std::span<const uint8_t> data, int32_t lineCount, int32_t lowestRow,
                                     Writers::PalettedImage& image)
{
    if (lineCount <= 0) {
        return {};
    }
    CellWriter cells(image);
    DataReader reader(data);
    const int64_t width = image.width();
    int64_t offset = readLeadingSkip(reader, data);
    for (int64_t row = int64_t{lowestRow} + lineCount - 1; row >= lowestRow; --row) {
        LineState line{row * width + offset, width - offset};
        offset = 0;
        for (;;) {
            const PairOutcome outcome = applyPair(reader, cells, line);
            if (outcome == PairOutcome::dataEnd) {
                return cells.written();
            }
            if (outcome == PairOutcome::lineEnd) {
                break;
            }
        }
    }
    return cells.written();
}

} // namespace LegoIsland
