#include "files/ByteSource.h"

#include "files/System.h"
#include "frame/Exceptions.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace RipUtil {

namespace {

constexpr uint64_t largestSize = std::numeric_limits<int32_t>::max();

// Bytes held whole: what a pipe gave, or what a caller handed over. The
// window is all of them, always.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
    {
        size_ = static_cast<int32_t>(bytes_.size());
        held_ = bytes_.data();
        heldEnd_ = size_;
    }

protected:
    std::span<const uint8_t> bring(int32_t offset, int32_t count) override
    {
        const auto from = static_cast<size_t>(offset);
        return std::span<const uint8_t>(bytes_).subspan(from, std::min(static_cast<size_t>(count), bytes_.size() - from));
    }

private:
    std::vector<uint8_t> bytes_;
};

// A regular file read a window at a time. The window is the one buffer of
// ordinary reads; a larger request gets a buffer of its own, dropped at the
// next ordinary read, so memory stays bounded by the window and the largest
// single request however large the file is.
class FileSource final : public ByteSource {
public:
    FileSource(System::File file, int32_t size, int32_t windowSize)
        : file_(std::move(file)), windowSize_(std::max(windowSize, 1))
    {
        size_ = size;
    }

    const System::File* file() const override { return &file_; }

protected:
    std::span<const uint8_t> bring(int32_t offset, int32_t count) override
    {
        const int32_t wanted = std::max(count, std::min(windowSize_, size_ - offset));
        uint8_t* into = nullptr;
        if (wanted <= windowSize_) {
            large_.reset();
            if (!window_) {
                // A small file needs no more than itself.
                window_ = std::make_unique_for_overwrite<uint8_t[]>(
                    static_cast<size_t>(std::max(1, std::min(windowSize_, size_))));
            }
            into = window_.get();
        } else {
            large_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(wanted));
            into = large_.get();
        }
        const auto got = static_cast<int32_t>(
            System::readAt(file_, static_cast<uint64_t>(offset), into, static_cast<size_t>(wanted)));
        // Bytes that were measured but are gone: the file was cut short while
        // it was read. It now ends where they ran out.
        if (got < wanted) {
            size_ = offset + got;
        }
        held_ = into;
        heldStart_ = offset;
        heldEnd_ = offset + got;
        return {into, static_cast<size_t>(std::min(count, got))};
    }

private:
    System::File file_;
    int32_t windowSize_;
    std::unique_ptr<uint8_t[]> window_;
    std::unique_ptr<uint8_t[]> large_;
};

// Everything a stream gives until it ends. Throws FileOpenException when it
// fails or gives more than 2^31 - 1 bytes.
std::vector<uint8_t> readToEnd(const System::File& file, const std::string& path)
{
    std::vector<uint8_t> gathered;
    std::vector<uint8_t> block(size_t{1} << 16);
    for (;;) {
        const std::optional<size_t> got = System::readNext(file, block.data(), block.size());
        if (!got) {
            throw FileOpenException(path);
        }
        if (*got == 0) {
            return gathered;
        }
        gathered.insert(gathered.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
        if (gathered.size() > largestSize) {
            throw FileOpenException(path);
        }
    }
}

} // namespace

std::unique_ptr<ByteSource> openByteSource(const std::string& path, int32_t windowSize)
{
    std::optional<System::OpenedInput> opened = System::openInput(path);
    if (!opened) {
        throw FileOpenException(path);
    }
    if (opened->kind == System::InputKind::regular) {
        if (opened->size > largestSize) {
            throw FileOpenException(path);
        }
        return std::make_unique<FileSource>(std::move(opened->file), static_cast<int32_t>(opened->size), windowSize);
    }
    // A pipe, a FIFO or a device gives its bytes once: they are kept.
    return std::make_unique<MemorySource>(readToEnd(opened->file, path));
}

std::unique_ptr<ByteSource> memoryByteSource(const std::string& path, std::span<const uint8_t> bytes)
{
    if (bytes.size() > largestSize) {
        throw FileOpenException(path);
    }
    return std::make_unique<MemorySource>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace RipUtil
