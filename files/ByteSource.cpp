#include "files/ByteSource.h"

#include "files/System.h"
#include "files/Exceptions.h"

#include <algorithm>
#include <cerrno>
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

// An input larger than positions can count is refused with its reason in
// errno, where the caller looks for why it could not be opened.
[[noreturn]] void refuseTooLarge(const std::string& path)
{
    errno = EFBIG;
    throw FileOpenException(path);
}

// Up to `count` more bytes of a stream, appended to `into`: fewer only at
// its end. Throws FileOpenException when the stream fails.
void readStream(const System::File& file, const std::string& path, std::vector<uint8_t>& into, size_t count)
{
    const size_t goal = into.size() + count;
    while (into.size() < goal) {
        const size_t had = into.size();
        into.resize(goal);
        const std::optional<size_t> got = System::readNext(file, into.data() + had, goal - had);
        into.resize(had + got.value_or(0));
        if (!got) {
            throw FileOpenException(path);
        }
        if (*got == 0) {
            return;
        }
    }
}

// What a stream gives, up to `most` bytes: in memory while it is little, else
// in a scratch file. Throws FileOpenException when it fails, or gives more
// than 2^31 - 1 bytes.
std::unique_ptr<ByteSource> keepStream(const System::File& file, const std::string& path, std::vector<uint8_t> kept,
                                       uint64_t most, int32_t windowSize)
{
    // A few megabytes: every script file of the game, held as it was before.
    constexpr size_t inMemory = size_t{4} << 20;
    constexpr size_t block = size_t{1} << 16;
    while (kept.size() < most && kept.size() <= inMemory) {
        const size_t before = kept.size();
        readStream(file, path, kept, static_cast<size_t>(std::min<uint64_t>(block, most - kept.size())));
        if (kept.size() == before) {
            return std::make_unique<MemorySource>(std::move(kept));
        }
    }
    System::File scratch = kept.size() < most ? System::createScratch() : System::File();
    if (!scratch.isOpen()) {
        readStream(file, path, kept, static_cast<size_t>(std::min<uint64_t>(most - kept.size(), largestSize + 1)));
        if (kept.size() > largestSize) {
            refuseTooLarge(path);
        }
        return std::make_unique<MemorySource>(std::move(kept));
    }
    uint64_t total = 0;
    for (;;) {
        if (!System::writeAll(scratch, kept.data(), kept.size())) {
            throw FileOpenException(path);
        }
        total += kept.size();
        if (total > largestSize) {
            refuseTooLarge(path);
        }
        kept.clear();
        if (total >= most) {
            break;
        }
        readStream(file, path, kept, static_cast<size_t>(std::min<uint64_t>(inMemory, most - total)));
        if (kept.empty()) {
            break;
        }
    }
    return std::make_unique<FileSource>(std::move(scratch), static_cast<int32_t>(total), windowSize);
}

} // namespace

std::unique_ptr<ByteSource> openByteSource(const std::string& path, int32_t windowSize,
                                           const StatedLength& statedLength)
{
    std::optional<System::OpenedInput> opened = System::openInput(path);
    if (!opened) {
        throw FileOpenException(path);
    }
    if (opened->kind == System::InputKind::regular) {
        if (opened->size > largestSize) {
            refuseTooLarge(path);
        }
        return std::make_unique<FileSource>(std::move(opened->file), static_cast<int32_t>(opened->size), windowSize);
    }
    // A pipe, a FIFO or a device gives its bytes once, and /dev/zero gives
    // them for ever: what its first bytes do not promise is never read.
    std::vector<uint8_t> head;
    uint64_t most = largestSize + 1;
    if (statedLength) {
        readStream(opened->file, path, head, streamHeadSize);
        const std::optional<uint64_t> stated = statedLength(head);
        most = stated ? std::min(*stated, largestSize) + 1 : head.size();
    }
    return keepStream(opened->file, path, std::move(head), most, windowSize);
}

std::unique_ptr<ByteSource> memoryByteSource(const std::string& path, std::span<const uint8_t> bytes)
{
    if (bytes.size() > largestSize) {
        throw FileOpenException(path);
    }
    return std::make_unique<MemorySource>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace RipUtil
