#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <limits>
#include <memory>
#include <span>
#include <string>

namespace RipUtil {

// The one reader over the input file of a run. The whole file is held in
// memory, so moves and reads never touch the disk after opening. Every move is
// clamped to [0, size]; reading or skipping never fails.
class RipInput {
public:
    // Opens `path` and loads the whole file. Throws FileOpenException (with
    // `fileName` = path) when the file cannot be opened or read, is a directory,
    // or is larger than 2^31 - 1 bytes (positions are signed 32-bit).
    explicit RipInput(std::string path);
    // An input over bytes already in memory (tests and fuzzing), named `path`;
    // reopen never touches the disk for it.
    RipInput(std::string path, std::span<const uint8_t> bytes);
    ~RipInput();
    RipInput(const RipInput&) = delete;
    RipInput& operator=(const RipInput&) = delete;

    int32_t position() const { return position_; }
    int32_t size() const { return size_; }
    // Set when a forward move brings the position to the end, and by a read
    // that asks for more than remains. Moving back never clears it; only reopen does.
    bool atEnd() const { return atEnd_; }
    const std::string& path() const { return path_; }

    // Copies `count` bytes from the position into `destination` and moves past
    // them. Past the end it copies what remains, zero-fills the rest of the
    // `count` bytes and sets atEnd. A count of 0 or less does nothing.
    void read(int32_t count, void* destination);

    // Like read, but without copying and without inventing bytes: returns a
    // view of at most `count` bytes that lie inside the file (fewer near the
    // end) and moves past them. Sets atEnd as read does.
    std::span<const uint8_t> readAvailable(int32_t count);

    // Moves forward by `count` bytes, stopping at the end (and then setting atEnd).
    void skip(int32_t count);
    // Moves back by `count` bytes, stopping at 0. Never clears atEnd.
    void skipBack(int32_t count);
    // Moves to an absolute offset, clamped to [0, size]: forward like skip,
    // backward like skipBack.
    void seekTo(int64_t offset);

    // Checks that the file can still be opened from its path and returns to the
    // state just after opening: position 0, atEnd clear. The size measured at
    // opening is kept. Throws FileOpenException when the file cannot be opened.
    // Returns the new position, 0.
    int32_t reopen();

private:
    // The file's bytes: mapped from the file where the system allows it
    // (a mapping costs next to nothing until read), else read into memory.
    struct Mapping;
    void loadByReading(std::ifstream& stream);

    // A mapped file's pages count as the program's memory once read. They are
    // handed back (the file's content comes back on the next read of them)
    // only once the program's own memory has grown large: fetching a page
    // again costs a fault, which on some virtual machines costs more than the
    // copying of it, so a file of big media keeps its pages, and a file of
    // many small objects, whose records take room of their own, trades them
    // for its records.
    void noteRead(int32_t from, int32_t to)
    {
        readFrom_ = std::min(readFrom_, from);
        readTo_ = std::max(readTo_, to);
        if (int64_t{readTo_} - readFrom_ >= nextReview_) {
            reviewReadPages();
        }
    }
    void reviewReadPages();
    void releaseReadPages();
    // How far the read range may spread between two looks at the memory.
    static constexpr int64_t reviewSpan = 8 << 20;

    std::string path_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::unique_ptr<const Mapping> mapping_;
    const uint8_t* bytes_ = nullptr;
    int32_t readFrom_ = std::numeric_limits<int32_t>::max();
    int32_t readTo_ = 0;
    int64_t nextReview_ = reviewSpan;
    int32_t size_ = 0;
    int32_t position_ = 0;
    bool atEnd_ = false;
    bool inMemory_ = false;
};

// The moves and reads are small and run for every field of every chunk, so
// they are defined here where callers can inline them.

inline void RipInput::read(int32_t count, void* destination)
{
    if (count <= 0) {
        return;
    }
    const std::span<const uint8_t> available = readAvailable(count);
    auto* out = static_cast<uint8_t*>(destination);
    if (!available.empty()) {
        std::memcpy(out, available.data(), available.size());
    }
    if (available.size() < static_cast<size_t>(count)) {
        std::memset(out + available.size(), 0, static_cast<size_t>(count) - available.size());
        atEnd_ = true;
    }
}

inline std::span<const uint8_t> RipInput::readAvailable(int32_t count)
{
    if (count <= 0) {
        return {};
    }
    // The position never passes the size; saying so keeps the copy below
    // visibly inside the bytes.
    const int32_t taken = std::clamp(size_ - position_, 0, count);
    const std::span<const uint8_t> view(bytes_ + position_, static_cast<size_t>(taken));
    if (mapping_) {
        noteRead(position_, position_ + taken);
    }
    skip(taken);
    if (taken < count) {
        atEnd_ = true;
    }
    return view;
}

inline void RipInput::skip(int32_t count)
{
    if (count <= 0 || position_ == size_) {
        return;
    }
    position_ = count >= size_ - position_ ? size_ : position_ + count;
    if (position_ == size_) {
        atEnd_ = true;
    }
}

inline void RipInput::skipBack(int32_t count)
{
    if (count <= 0) {
        return;
    }
    position_ = count >= position_ ? 0 : position_ - count;
}

inline void RipInput::seekTo(int64_t offset)
{
    const int64_t target = std::clamp<int64_t>(offset, 0, size_);
    if (target > position_) {
        skip(static_cast<int32_t>(target - position_));
    } else if (target < position_) {
        skipBack(static_cast<int32_t>(position_ - target));
    }
}

} // namespace RipUtil
