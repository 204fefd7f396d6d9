#include "frame/ByteSource.h"

#include "frame/Exceptions.h"
#include "frame/FilePath.h"
#include "frame/Platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#if TARNEX_POSIX_FILES
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace RipUtil {

namespace {

constexpr uint64_t largestSize = std::numeric_limits<int32_t>::max();

// Everything `readBlock(into, count)` gives until it gives no bytes: it
// returns how many it put at `into` (at most `count`), or -1 when the source
// fails, which throws FileOpenException, as more than 2^31 - 1 bytes do.
template <typename ReadBlock>
std::vector<uint8_t> gatherToEnd(ReadBlock readBlock, const std::string& path)
{
    std::vector<uint8_t> gathered;
    std::vector<uint8_t> block(size_t{1} << 16);
    for (;;) {
        const int64_t got = readBlock(block.data(), block.size());
        if (got < 0) {
            throw FileOpenException(path);
        }
        if (got == 0) {
            return gathered;
        }
        gathered.insert(gathered.end(), block.begin(), block.begin() + got);
        if (gathered.size() > largestSize) {
            throw FileOpenException(path);
        }
    }
}

// Bytes held whole: what a pipe gave, or what a caller handed over.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
    {
        size_ = static_cast<int32_t>(bytes_.size());
    }

    std::span<const uint8_t> bring(int32_t offset, int32_t) override
    {
        return std::span<const uint8_t>(bytes_).subspan(static_cast<size_t>(offset));
    }

private:
    std::vector<uint8_t> bytes_;
};

// A regular file read a window at a time. The window is the one buffer of
// ordinary reads; a larger request gets a buffer of its own, dropped at the
// next ordinary read, so memory stays bounded by the window and the largest
// single request however large the file is.
class WindowSource : public ByteSource {
public:
    explicit WindowSource(int32_t windowSize) : windowSize_(std::max(windowSize, 1)) {}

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
        const int32_t got = readAt(offset, wanted, into);
        // Bytes that were measured but are gone: the file was cut short while
        // it was read. It now ends where they ran out.
        if (got < wanted) {
            size_ = offset + got;
        }
        return {into, static_cast<size_t>(got)};
    }

protected:
    // Copies up to `count` bytes from `offset` into `into`; fewer only where
    // the file ends (or can no longer be read) first.
    virtual int32_t readAt(int32_t offset, int32_t count, uint8_t* into) = 0;

private:
    int32_t windowSize_;
    std::unique_ptr<uint8_t[]> window_;
    std::unique_ptr<uint8_t[]> large_;
};

#if TARNEX_POSIX_FILES

class DescriptorSource final : public WindowSource {
public:
    DescriptorSource(int descriptor, int32_t size, int32_t windowSize)
        : WindowSource(windowSize), descriptor_(descriptor)
    {
        size_ = size;
    }
    ~DescriptorSource() override { ::close(descriptor_); }
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    int descriptor() const override { return descriptor_; }

protected:
    int32_t readAt(int32_t offset, int32_t count, uint8_t* into) override
    {
        int32_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(descriptor_, into + done, static_cast<size_t>(count - done), off_t{offset} + done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // A read error counts as the end: the bytes cannot be had, and the
            // rules for a file that ends early keep the run going.
            if (got <= 0) {
                break;
            }
            done += static_cast<int32_t>(got);
        }
        return done;
    }

private:
    int descriptor_;
};

// Everything a descriptor gives until it ends.
std::vector<uint8_t> readToEnd(int descriptor, const std::string& path)
{
    return gatherToEnd(
        [descriptor](uint8_t* into, size_t count) -> int64_t {
            for (;;) {
                const ssize_t got = ::read(descriptor, into, count);
                if (got >= 0 || errno != EINTR) {
                    return got;
                }
            }
        },
        path);
}

#elif defined(_WIN32)

class HandleSource final : public WindowSource {
public:
    HandleSource(HANDLE handle, int32_t size, int32_t windowSize) : WindowSource(windowSize), handle_(handle)
    {
        size_ = size;
    }
    ~HandleSource() override { ::CloseHandle(handle_); }
    HandleSource(const HandleSource&) = delete;
    HandleSource& operator=(const HandleSource&) = delete;

protected:
    int32_t readAt(int32_t offset, int32_t count, uint8_t* into) override
    {
        int32_t done = 0;
        while (done < count) {
            // The offset travels with each read, as pread's does: no shared
            // file position to keep in step. It stays below 2^31.
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset + done);
            DWORD got = 0;
            // A read error counts as the end, as on other systems.
            if (::ReadFile(handle_, into + done, static_cast<DWORD>(count - done), &got, &at) == 0 || got == 0) {
                break;
            }
            done += static_cast<int32_t>(got);
        }
        return done;
    }

private:
    HANDLE handle_;
};

// Everything a pipe or a device gives until it ends.
std::vector<uint8_t> readToEnd(HANDLE handle, const std::string& path)
{
    return gatherToEnd(
        [handle](uint8_t* into, size_t count) -> int64_t {
            DWORD got = 0;
            if (::ReadFile(handle, into, static_cast<DWORD>(count), &got, nullptr) == 0) {
                // The writer closing its end is how a pipe ends here.
                return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
            }
            return got;
        },
        path);
}

#else

class StreamSource final : public WindowSource {
public:
    StreamSource(std::ifstream stream, int32_t size, int32_t windowSize)
        : WindowSource(windowSize), stream_(std::move(stream))
    {
        size_ = size;
    }

protected:
    int32_t readAt(int32_t offset, int32_t count, uint8_t* into) override
    {
        stream_.clear();
        stream_.seekg(offset, std::ios::beg);
        stream_.read(reinterpret_cast<char*>(into), count);
        return static_cast<int32_t>(stream_.gcount());
    }

private:
    std::ifstream stream_;
};

#endif

} // namespace

std::unique_ptr<ByteSource> openByteSource(const std::string& path, int32_t windowSize)
{
#if TARNEX_POSIX_FILES
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw FileOpenException(path);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw FileOpenException(path);
    }
    if (S_ISREG(status.st_mode)) {
        if (static_cast<uint64_t>(status.st_size) > largestSize) {
            ::close(descriptor);
            throw FileOpenException(path);
        }
        return std::make_unique<DescriptorSource>(descriptor, static_cast<int32_t>(status.st_size), windowSize);
    }
    // A pipe, a FIFO or a device gives its bytes once: they are kept.
    try {
        std::vector<uint8_t> bytes = readToEnd(descriptor, path);
        ::close(descriptor);
        return std::make_unique<MemorySource>(std::move(bytes));
    } catch (...) {
        ::close(descriptor);
        throw;
    }
#elif defined(_WIN32)
    // Others may go on reading and writing the file, but no one may delete or
    // rename it while it is read: the system itself then keeps any output
    // from taking its place. A folder cannot be opened this way at all.
    const HANDLE handle = ::CreateFileW(filePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileOpenException(path);
    }
    if (::GetFileType(handle) == FILE_TYPE_DISK) {
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(handle, &size) == 0 || static_cast<uint64_t>(size.QuadPart) > largestSize) {
            ::CloseHandle(handle);
            throw FileOpenException(path);
        }
        return std::make_unique<HandleSource>(handle, static_cast<int32_t>(size.QuadPart), windowSize);
    }
    try {
        std::vector<uint8_t> bytes = readToEnd(handle, path);
        ::CloseHandle(handle);
        return std::make_unique<MemorySource>(std::move(bytes));
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
#else
    std::error_code ignored;
    if (std::filesystem::is_directory(filePath(path), ignored)) {
        throw FileOpenException(path);
    }
    std::ifstream stream(filePath(path), std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        throw FileOpenException(path);
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff measured = stream.tellg();
    if (measured >= 0) {
        if (static_cast<uint64_t>(measured) > largestSize) {
            throw FileOpenException(path);
        }
        return std::make_unique<StreamSource>(std::move(stream), static_cast<int32_t>(measured), windowSize);
    }
    // Not seekable: read until it ends.
    stream.clear();
    return std::make_unique<MemorySource>(gatherToEnd(
        [&stream](uint8_t* into, size_t count) -> int64_t {
            stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
            return stream.gcount();
        },
        path));
#endif
}

std::unique_ptr<ByteSource> memoryByteSource(const std::string& path, std::span<const uint8_t> bytes)
{
    if (bytes.size() > largestSize) {
        throw FileOpenException(path);
    }
    return std::make_unique<MemorySource>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace RipUtil
