#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace RipUtil {

namespace System {
class File;
}

// A run of bytes of the input.
struct InputRun {
    int64_t offset = 0;
    int64_t length = 0;
};

// Where the bytes of the input come from: a file read a window at a time, or
// bytes held in memory (a pipe read whole, or bytes handed over by a test).
// A source holds one stretch of the input in memory at a time, its window,
// and brings another there when asked for bytes outside it. The cursor over
// the bytes is RipInput's; copies into output files read the source directly.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The input's length in bytes: measured at opening, and lowered when the
    // file is found to have lost bytes since (see bytesAt).
    int32_t size() const { return size_; }

    // The bytes from `offset` on, in memory: at least `count` of them (with
    // 0 <= offset, 0 <= count, offset + count <= size()), fewer only when the
    // file has lost bytes since it was measured; size() then ends where they
    // ran out. The view stays valid until the next call that is not held.
    std::span<const uint8_t> bytesAt(int32_t offset, int32_t count)
    {
        if (holds(offset, count)) {
            return {held_ + (offset - heldStart_), static_cast<size_t>(count)};
        }
        return bring(offset, count);
    }

    // True when bytesAt(offset, count) would answer from the window as it
    // stands, so that views given out before stay valid.
    bool holds(int32_t offset, int32_t count) const { return offset >= heldStart_ && count <= heldEnd_ - offset; }

    // The open input file, for copies from file to file by the system; null
    // when the bytes are in memory.
    virtual const System::File* file() const { return nullptr; }

protected:
    // Brings the bytes from `offset` on into memory (at least `count` of them
    // unless the file lost bytes), makes them the window and returns a view
    // of at most `count` of them.
    virtual std::span<const uint8_t> bring(int32_t offset, int32_t count) = 0;

    // The window: the bytes [heldStart_, heldEnd_) of the input, in memory.
    const uint8_t* held_ = nullptr;
    int32_t heldStart_ = 0;
    int32_t heldEnd_ = 0;
    int32_t size_ = 0;
};

// How many bytes an input holds by its own account, told from its first
// `streamHeadSize` bytes (fewer when it is shorter): nothing when those
// bytes are of no format the program reads.
using StatedLength = std::function<std::optional<uint64_t>(std::span<const uint8_t> head)>;

// The bytes of a stream that decide whether it is read further.
constexpr size_t streamHeadSize = 16;

// Opens `path`: a regular file is read a window of `windowSize` bytes at a
// time (a request larger than that gets a buffer of its own while it is in
// use). Anything else (a pipe, a FIFO, a device) gives its bytes once, and
// may give them without end: its first bytes are read, and `statedLength`
// (when given) says how many to expect; then that many and one more (to
// tell a longer input) are kept, or only the first bytes when they are of
// no known format. Without `statedLength` a stream is read to its end. What
// is kept past a few megabytes goes to a temporary file without a name, not
// to memory. Throws FileOpenException (with `fileName` = path) when the path
// cannot be opened or read, is a folder, or holds more than 2^31 - 1 bytes.
std::unique_ptr<ByteSource> openByteSource(const std::string& path, int32_t windowSize,
                                           const StatedLength& statedLength = {});

// A copy of `bytes`, named `path` for the failure: throws FileOpenException
// when there are more than 2^31 - 1 of them.
std::unique_ptr<ByteSource> memoryByteSource(const std::string& path, std::span<const uint8_t> bytes);

} // namespace RipUtil
