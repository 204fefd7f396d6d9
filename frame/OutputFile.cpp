#include "frame/OutputFile.h"

#include "frame/Platform.h"

#include <filesystem>

#if TARNEX_POSIX_FILES
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace RipUtil {

namespace {

// Size of the block in which writes reach a file.
constexpr size_t blockSize = size_t{1} << 20;
// Pieces this large are not worth copying into a block.
constexpr size_t directSize = size_t{64} << 10;

// Blocks of files already closed, kept for the next files: fresh memory costs
// the system a page fault for every 4 KB, which for many small files would
// cost more than writing them.
std::vector<std::vector<uint8_t>>& sparePool()
{
    static std::vector<std::vector<uint8_t>> spares;
    return spares;
}

std::vector<uint8_t> takeBlock()
{
    auto& spares = sparePool();
    if (spares.empty()) {
        std::vector<uint8_t> block;
        block.reserve(blockSize);
        return block;
    }
    std::vector<uint8_t> block = std::move(spares.back());
    spares.pop_back();
    return block;
}

void returnBlock(std::vector<uint8_t>&& block)
{
    if (block.capacity() >= blockSize) {
        block.clear();
        sparePool().push_back(std::move(block));
    }
}

// The input file's path and, where the system tells it, its identity on disk.
struct ProtectedFile {
    std::string path;
#if TARNEX_POSIX_FILES
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
#endif
};

ProtectedFile& protectedFile()
{
    static ProtectedFile file;
    return file;
}

} // namespace

ProtectedInput::ProtectedInput(const std::string& path)
{
    ProtectedFile& file = protectedFile();
    file.path = path;
#if TARNEX_POSIX_FILES
    struct stat status {};
    file.known = ::stat(path.c_str(), &status) == 0;
    file.device = status.st_dev;
    file.inode = status.st_ino;
#endif
}

ProtectedInput::~ProtectedInput()
{
    protectedFile() = ProtectedFile{};
}

bool denotesInputFile(const std::string& name)
{
    const ProtectedFile& input = protectedFile();
    if (input.path.empty()) {
        return false;
    }
#if TARNEX_POSIX_FILES
    // One status query per output, which for a name that does not exist yet
    // (the usual case) fails at once.
    if (input.known) {
        struct stat status {};
        return ::stat(name.c_str(), &status) == 0 && status.st_dev == input.device && status.st_ino == input.inode;
    }
#endif
    std::error_code error;
    if (!std::filesystem::exists(name, error)) {
        return false;
    }
    return std::filesystem::equivalent(name, input.path, error);
}

bool openOutputStream(std::ofstream& stream, const std::string& name)
{
    if (denotesInputFile(name)) {
        return false;
    }
    stream.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    return stream.is_open();
}

OutputFile::OutputFile(const std::string& name)
{
#if TARNEX_POSIX_FILES
    // A file that had to be created cannot be the input: only a name that
    // exists already is looked at before it is emptied. Into an empty folder
    // that spares a status query per file.
    descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno == EEXIST && !denotesInputFile(name)) {
        descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    opened_ = descriptor_ >= 0;
#else
    // The stream's own buffer would only copy the blocks once more.
    stream_.rdbuf()->pubsetbuf(nullptr, 0);
    opened_ = openOutputStream(stream_, name);
#endif
    if (opened_) {
        staged_ = takeBlock();
    }
}

OutputFile::~OutputFile()
{
    close();
}

void OutputFile::write(std::span<const uint8_t> bytes)
{
    write(bytes.data(), bytes.size());
}

void OutputFile::write(const void* bytes, size_t count)
{
    if (!opened_ || count == 0) {
        return;
    }
    // A large piece goes straight to the file when nothing waits before it.
    if (staged_.empty() && count >= directSize) {
        writeThrough(static_cast<const uint8_t*>(bytes), count);
        return;
    }
    if (staged_.size() + count > blockSize) {
        flush();
        if (count >= blockSize) {
            writeThrough(static_cast<const uint8_t*>(bytes), count);
            return;
        }
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    staged_.insert(staged_.end(), first, first + count);
}

void OutputFile::flush()
{
    if (!staged_.empty()) {
        writeThrough(staged_.data(), staged_.size());
        staged_.clear();
    }
}

void OutputFile::writeThrough(const uint8_t* bytes, size_t count)
{
#if TARNEX_POSIX_FILES
    while (count > 0 && !failed_) {
        const ssize_t written = ::write(descriptor_, bytes, count);
        if (written < 0) {
            failed_ = errno != EINTR;
            continue;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
#else
    stream_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
#endif
}

bool OutputFile::close()
{
    if (!opened_) {
        return false;
    }
    flush();
    opened_ = false;
    returnBlock(std::move(staged_));
#if TARNEX_POSIX_FILES
    // Some file systems report a failed write only when the file is closed.
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    return closed && !failed_;
#else
    stream_.close();
    return !stream_.fail();
#endif
}

} // namespace RipUtil
