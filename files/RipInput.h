#pragma once

#include "files/ByteSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace RipUtil {

// The one reader over the input file of a run: a cursor (a position and an
// end flag) over the bytes of a ByteSource, which holds the window. A regular
// file is read a window at a time, so memory stays bounded whatever the
// file's size; a pipe is read whole once. Every move is clamped to
// [0, size]; reading or skipping never fails, also when the file loses bytes
// while it is read: those read as past the end.
class RipInput {
public:
    // Bytes of a window of a regular file.
    static constexpr int32_t defaultWindowSize = 1 << 20;

    // Opens `path` (once: nothing later opens it again). Throws
    // FileOpenException (with `fileName` = path) when the file cannot be
    // opened or read, is a directory, or is larger than 2^31 - 1 bytes
    // (positions are signed 32-bit). `windowSize` bytes of a regular file are
    // read at a time; tests make it small to reach the window's edges.
    // A pipe or a device is read as openByteSource says, as far as
    // `statedLength` expects.
    explicit RipInput(std::string path, int32_t windowSize = defaultWindowSize, const StatedLength& statedLength = {});
    // An input over a copy of bytes in memory (tests and fuzzing), named `path`.
    RipInput(std::string path, std::span<const uint8_t> bytes);
    ~RipInput();
    RipInput(const RipInput&) = delete;
    RipInput& operator=(const RipInput&) = delete;

    int32_t position() const { return clampedPosition(); }
    // The size measured at opening; lower once the file is found to have lost
    // bytes since, when it ends where they ran out.
    int32_t size() const { return source_->size(); }
    // Set when a forward move brings the position to the end, and by a read
    // that asks for more than remains. Moving back never clears it; only rewind does.
    bool atEnd() const { return atEnd_; }
    const std::string& path() const { return path_; }
    // The bytes under the cursor, for copies of runs of the input into files.
    ByteSource& source() { return *source_; }

    // Copies `count` bytes from the position into `destination` and moves past
    // them. Past the end it copies what remains, zero-fills the rest of the
    // `count` bytes and sets atEnd. A count of 0 or less does nothing.
    void read(int32_t count, void* destination);

    // Like read, but without copying and without inventing bytes: returns a
    // view of at most `count` bytes that lie inside the file (fewer near the
    // end) and moves past them. Sets atEnd as read does. The view stays valid
    // until the next read or move.
    std::span<const uint8_t> readAvailable(int32_t count);

    // Moves forward by `count` bytes, stopping at the end (and then setting atEnd).
    void skip(int32_t count);
    // Moves back by `count` bytes, stopping at 0. Never clears atEnd.
    void skipBack(int32_t count);
    // Moves to an absolute offset, clamped to [0, size]: forward like skip,
    // backward like skipBack.
    void seekTo(int64_t offset);

    // Returns to the state just after opening: position 0, atEnd clear.
    // Returns the new position, 0. The path is not opened again: the bytes
    // stay those of the source opened at first, since a FIFO or a pipe gives
    // its bytes only once, and a file replaced under the same name meanwhile
    // (by an output of this very run, or by anyone) must not change what the
    // run reads half-way through.
    int32_t rewind();
    // The operation's older name, kept for code written against it: the same
    // as rewind, and it opens nothing either.
    int32_t reopen() { return rewind(); }

private:
    // The position, brought back inside the input should a copy from the
    // source have found it shorter since the cursor moved there.
    int32_t clampedPosition() const { return std::min(position_, size()); }

    std::string path_;
    std::unique_ptr<ByteSource> source_;
    int32_t position_ = 0;
    bool atEnd_ = false;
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
    std::span<const uint8_t> view;
    if (const int32_t inside = std::min(size() - position_, count); inside > 0) {
        // Fewer when the file lost bytes since it was measured; the source
        // then ends where they ran out, never before the position.
        view = source_->bytesAt(position_, inside);
    }
    const auto taken = static_cast<int32_t>(view.size());
    skip(taken);
    if (taken < count) {
        atEnd_ = true;
    }
    return view;
}

inline void RipInput::skip(int32_t count)
{
    const int32_t size = this->size();
    position_ = std::min(position_, size);
    if (count <= 0 || position_ == size) {
        return;
    }
    position_ = count >= size - position_ ? size : position_ + count;
    if (position_ == size) {
        atEnd_ = true;
    }
}

inline void RipInput::skipBack(int32_t count)
{
    if (count <= 0) {
        return;
    }
    position_ = clampedPosition();
    position_ = count >= position_ ? 0 : position_ - count;
}

inline void RipInput::seekTo(int64_t offset)
{
    position_ = clampedPosition();
    const int64_t target = std::clamp<int64_t>(offset, 0, size());
    if (target > position_) {
        skip(static_cast<int32_t>(target - position_));
    } else if (target < position_) {
        skipBack(static_cast<int32_t>(position_ - target));
    }
}

} // namespace RipUtil
