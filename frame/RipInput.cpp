#include "frame/RipInput.h"

#include "frame/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "frame/Platform.h"
#if TARNEX_POSIX_FILES
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RipUtil {

namespace {

constexpr uint64_t largestSize = std::numeric_limits<int32_t>::max();

// Opens `path` for binary reading, refusing directories (which a stream would
// open on some systems and then fail to read).
std::ifstream openForReading(const std::string& path)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw FileOpenException(path);
    }
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        throw FileOpenException(path);
    }
    return stream;
}

// Whether the memory the program holds of its own (resident pages not backed
// by a file: the chunk tree above all) has passed half of the 64 MB it may
// take beside its input. Where the system cannot tell, the answer is yes, so
// read pages are always handed back.
bool ownMemoryIsLarge()
{
#if TARNEX_POSIX_FILES
    constexpr int64_t allowance = 32 << 20;
    std::ifstream figures("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    int64_t fileBacked = 0;
    if (!(figures >> size >> resident >> fileBacked)) {
        return true;
    }
    return (resident - fileBacked) * ::sysconf(_SC_PAGESIZE) > allowance;
#else
    return true;
#endif
}

} // namespace

struct RipInput::Mapping {
#if TARNEX_POSIX_FILES
    Mapping(void* addressIn, size_t lengthIn) : address(addressIn), length(lengthIn) {}
    ~Mapping() { ::munmap(address, length); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    void* address;
    size_t length;
#endif
};

RipInput::RipInput(std::string path) : path_(std::move(path))
{
    std::ifstream stream = openForReading(path_);
#if TARNEX_POSIX_FILES
    // A regular file is mapped rather than copied: copying first makes the
    // system hand out and clear a fresh page for every 4 KB of input, which
    // costs more than the whole extraction of a large file.
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (static_cast<uint64_t>(status.st_size) > largestSize) {
            ::close(descriptor);
            throw FileOpenException(path_);
        }
        const auto length = static_cast<size_t>(status.st_size);
        void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
        ::close(descriptor);
        if (address != MAP_FAILED) {
            mapping_ = std::make_unique<const Mapping>(address, length);
            bytes_ = static_cast<const uint8_t*>(address);
            size_ = static_cast<int32_t>(length);
            return;
        }
    } else if (descriptor >= 0) {
        ::close(descriptor);
    }
#endif
    loadByReading(stream);
}

RipInput::~RipInput() = default;

void RipInput::reviewReadPages()
{
    if (ownMemoryIsLarge()) {
        releaseReadPages();
        nextReview_ = reviewSpan;
    } else {
        nextReview_ = int64_t{readTo_} - readFrom_ + reviewSpan;
    }
}

void RipInput::releaseReadPages()
{
#if TARNEX_POSIX_FILES
    const auto pageSize = static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
    if (pageSize > 0) {
        // Only whole pages inside the mapping: the range is widened to them.
        const int64_t first = readFrom_ / pageSize * pageSize;
        const int64_t last = std::min<int64_t>((int64_t{readTo_} + pageSize - 1) / pageSize * pageSize,
                                               static_cast<int64_t>(mapping_->length));
        if (last > first) {
            ::madvise(static_cast<uint8_t*>(mapping_->address) + first, static_cast<size_t>(last - first),
                      MADV_DONTNEED);
        }
    }
#endif
    readFrom_ = std::numeric_limits<int32_t>::max();
    readTo_ = 0;
}

void RipInput::loadByReading(std::ifstream& stream)
{
    stream.seekg(0, std::ios::end);
    const std::streamoff measured = stream.tellg();
    if (measured >= 0) {
        if (static_cast<uint64_t>(measured) > largestSize) {
            throw FileOpenException(path_);
        }
        size_ = static_cast<int32_t>(measured);
        stream.seekg(0, std::ios::beg);
        buffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size_) + 1);
        stream.read(reinterpret_cast<char*>(buffer_.get()), size_);
        if (stream.gcount() != size_) {
            throw FileOpenException(path_);
        }
        bytes_ = buffer_.get();
        return;
    }

    // Not seekable (a pipe or a character device): read until it ends.
    stream.clear();
    std::vector<uint8_t> gathered;
    char block[65536];
    while (stream.read(block, sizeof block) || stream.gcount() > 0) {
        gathered.insert(gathered.end(), block, block + stream.gcount());
        if (gathered.size() > largestSize) {
            throw FileOpenException(path_);
        }
    }
    size_ = static_cast<int32_t>(gathered.size());
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(gathered.size() + 1);
    std::copy(gathered.begin(), gathered.end(), buffer_.get());
    bytes_ = buffer_.get();
}

RipInput::RipInput(std::string path, std::span<const uint8_t> bytes) : path_(std::move(path)), inMemory_(true)
{
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw FileOpenException(path_);
    }
    size_ = static_cast<int32_t>(bytes.size());
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), buffer_.get());
    bytes_ = buffer_.get();
}

int32_t RipInput::reopen()
{
    // The bytes loaded at opening are kept: no output of this program may
    // replace the input, so they are what a fresh read would bring. Opening
    // again still tells whether the file has become unreadable.
    if (!inMemory_) {
        openForReading(path_);
    }
    atEnd_ = false;
    position_ = 0;
    return position_;
}

} // namespace RipUtil
