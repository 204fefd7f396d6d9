#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace RipUtil {

// Where the bytes of the input come from: a file read a window at a time, or
// bytes held in memory (a pipe read whole, or bytes handed over by a test).
// The cursor over them is RipInput's; a source only brings stretches into
// memory, so the reader's rules on positions and the end hold for both.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The input's length in bytes: measured at opening, and lowered when the
    // file is found to have lost bytes since (see bring).
    int32_t size() const { return size_; }

    // The bytes from `offset` on, in memory: at least `count` of them (with
    // 0 <= offset, 0 <= count, offset + count <= size()), and more where the
    // source holds them anyway. Fewer only when the file has lost bytes since
    // it was measured; size() then ends where they ran out. The view stays
    // valid until the next call.
    virtual std::span<const uint8_t> bring(int32_t offset, int32_t count) = 0;

    // The system's descriptor of the input file for copies between files, or
    // -1 when the bytes are in memory.
    virtual int descriptor() const { return -1; }

protected:
    int32_t size_ = 0;
};

// Opens `path`: a regular file is read a window of `windowSize` bytes at a
// time (a request larger than that gets a buffer of its own while it is in
// use); anything else (a pipe, a FIFO, a device) is read to its end once.
// Throws FileOpenException (with `fileName` = path) when the path cannot be
// opened or read, is a folder, or holds more than 2^31 - 1 bytes.
std::unique_ptr<ByteSource> openByteSource(const std::string& path, int32_t windowSize);

// A copy of `bytes`, named `path` for the failure: throws FileOpenException
// when there are more than 2^31 - 1 of them.
std::unique_ptr<ByteSource> memoryByteSource(const std::string& path, std::span<const uint8_t> bytes);

} // namespace RipUtil
