#include "frame/OutputFile.h"

#include "frame/Exceptions.h"
#include "frame/FilePath.h"
#include "frame/Platform.h"
#include "frame/RipInput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <random>

#if TARNEX_POSIX_FILES
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace RipUtil {

namespace {

// Size of the block in which writes reach a file.
constexpr size_t blockSize = size_t{1} << 20;
// Pieces this large are not worth copying into a block.
constexpr size_t directSize = size_t{64} << 10;
// The most pieces of the input's window written by one gathering write (at
// most the system's IOV_MAX, 1024 on Linux, less the staged block).
constexpr size_t gatherLimit = 1000;
// Runs of the input this long are copied by the kernel from file to file.
constexpr int64_t kernelCopyFrom = int64_t{64} << 10;

// Blocks of files already closed, kept for the next files: fresh memory costs
// the system a page fault for every 4 KB, which for many small files would
// cost more than writing them. Set up before the program starts, so it
// outlives the log, whose file is closed when the process ends.
std::vector<std::vector<uint8_t>> spares;

std::vector<uint8_t> takeBlock()
{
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
        spares.push_back(std::move(block));
    }
}

// The input file's path and, where the system tells it, its identity on disk.
struct ProtectedFile {
    std::string path;
    std::optional<FileIdentity> identity;
};

ProtectedFile protectedInputFile;

// The run's output limit and the bytes its files hold so far.
struct OutputBudget {
    uint64_t limit = OutputLimit::defaultBytes;
    uint64_t used = 0;
    std::string text{OutputLimit::defaultText};
};

OutputBudget outputBudget;

// A name beside `name` for writing a file that replaces it: unique for this
// process and file, so concurrent runs and the files of one run never meet.
std::string temporaryName(const std::string& name)
{
    static std::atomic<uint64_t> counter{0};
#if TARNEX_POSIX_FILES
    const auto process = static_cast<uint64_t>(::getpid());
#elif defined(_WIN32)
    const auto process = static_cast<uint64_t>(::GetCurrentProcessId());
#else
    // Without process ids, a number drawn once stands for this process.
    static const uint64_t process = std::random_device{}();
#endif
    return name + ".tarnex-" + std::to_string(process) + "-" + std::to_string(counter++);
}

} // namespace

ProtectedInput::ProtectedInput(const std::string& path)
{
    protectedInputFile.path = path;
    protectedInputFile.identity = identityOf(path);
}

ProtectedInput::~ProtectedInput()
{
    protectedInputFile = ProtectedFile{};
}

bool denotesInputFile(const std::string& name)
{
    const ProtectedFile& input = protectedInputFile;
    if (input.path.empty()) {
        return false;
    }
    // One query per output, which for a name that does not exist yet (the
    // usual case) fails at once. Identities, not texts: on Windows one file
    // has many spellings (letter case, short names, either slash, ".\\").
    if (input.identity) {
        return identityOf(name) == input.identity;
    }
    std::error_code error;
    if (!std::filesystem::exists(filePath(name), error)) {
        return false;
    }
    return std::filesystem::equivalent(filePath(name), filePath(input.path), error);
}

OutputLimit::OutputLimit(uint64_t bytes, std::string text)
{
    outputBudget.limit = bytes;
    outputBudget.used = 0;
    outputBudget.text = std::move(text);
}

OutputLimit::~OutputLimit()
{
    outputBudget = OutputBudget{};
}

OutputFile::OutputFile(const std::string& name, Counting counting)
    : name_(name), writtenName_(name), counted_(counting == Counting::counted)
{
#if TARNEX_POSIX_FILES
    // A file that had to be created cannot be the input, nor anyone else's:
    // only a name that exists already is looked at, and it is then replaced
    // by a complete file. Into an empty folder that spares a status query
    // and a rename per file.
    descriptor_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno == EEXIST && !denotesInputFile(name)) {
        struct stat found {};
        if (::lstat(name.c_str(), &found) == 0 && !S_ISREG(found.st_mode) && !S_ISLNK(found.st_mode)) {
            // A device or a pipe is written as it stands: nothing replaces
            // it, and nothing removes it.
            removable_ = false;
            descriptor_ = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        } else {
            replacing_ = true;
            do {
                writtenName_ = temporaryName(name);
                descriptor_ = ::open(writtenName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            } while (descriptor_ < 0 && errno == EEXIST);
        }
    }
    struct stat status {};
    if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0) {
        device_ = static_cast<uint64_t>(status.st_dev);
        inode_ = static_cast<uint64_t>(status.st_ino);
    }
    opened_ = descriptor_ >= 0;
#elif defined(_WIN32)
    // As above: a new name is created exclusively and written in place, an
    // existing one replaced by a complete file renamed over it. Another run
    // may replace or remove the file meanwhile, as it may elsewhere; only
    // this run's file is ever removed by it.
    const auto create = [](const std::string& path) {
        return ::CreateFileW(filePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE handle = create(name);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS && !denotesInputFile(name)) {
        replacing_ = true;
        do {
            writtenName_ = temporaryName(name);
            handle = create(writtenName_);
        } while (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS);
    }
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            // A device name (NUL, CON) opens the device, whatever exists: it
            // is written as it stands and never removed.
            removable_ = false;
        } else if (::GetFileInformationByHandle(handle, &information) != 0) {
            device_ = information.dwVolumeSerialNumber;
            inode_ = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
        }
        handle_ = handle;
    }
    opened_ = handle != INVALID_HANDLE_VALUE;
#else
    std::error_code error;
    const auto found = std::filesystem::symlink_status(filePath(name), error);
    if (std::filesystem::exists(found)) {
        if (denotesInputFile(name)) {
            return;
        }
        if (std::filesystem::is_regular_file(found) || std::filesystem::is_symlink(found)) {
            replacing_ = true;
            writtenName_ = temporaryName(name);
        } else {
            removable_ = false;
        }
    }
    // The stream's own buffer would only copy the blocks once more.
    stream_.rdbuf()->pubsetbuf(nullptr, 0);
    stream_.open(filePath(writtenName_), std::ios::out | std::ios::binary | std::ios::trunc);
    opened_ = stream_.is_open();
#endif
    if (opened_) {
        staged_ = takeBlock();
    }
}

OutputFile::~OutputFile()
{
    if (opened_) {
        discard();
    }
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
    charge(count);
    append(static_cast<const uint8_t*>(bytes), count);
}

void OutputFile::append(const uint8_t* bytes, size_t count)
{
    writeGathered();
    // A large piece goes straight to the file when nothing waits before it.
    if (staged_.empty() && count >= directSize) {
        writeThrough(bytes, count);
        return;
    }
    if (staged_.size() + count > blockSize) {
        flush();
        if (count >= blockSize) {
            writeThrough(bytes, count);
            return;
        }
    }
    staged_.insert(staged_.end(), bytes, bytes + count);
}

void OutputFile::charge(uint64_t count)
{
    if (!counted_) {
        return;
    }
    if (count > outputBudget.limit - outputBudget.used) {
        // Never a partial file: what this one holds so far goes with it.
        discard();
        throw DefaultException(FailureKind::outputLimit,
                               "output limit of " + outputBudget.text + " reached; raise it with --max-output");
    }
    outputBudget.used += count;
}

void OutputFile::copyFromInput(RipInput& input, std::span<const InputRun> runs)
{
    for (const InputRun& run : runs) {
        if (!opened_) {
            return;
        }
        if (run.length > 0) {
            charge(static_cast<uint64_t>(run.length));
            copyRun(input, run);
        }
    }
    writeGathered();
}

void OutputFile::copyRun(RipInput& input, InputRun run)
{
    int64_t done = 0;
#if TARNEX_POSIX_FILES && defined(__linux__)
    // A kernel copy costs a system call however short the run; short runs
    // (the media of most data chunks) are cheaper through the input's window,
    // which holds many of them at once.
    const int source = input.sourceDescriptor();
    if (source >= 0 && run.length >= kernelCopyFrom) {
        // Staged bytes come first in the file.
        flush();
        off64_t from = run.offset;
        while (done < run.length && !failed_) {
            const ssize_t copied = ::copy_file_range(source, &from, descriptor_, nullptr,
                                                     static_cast<size_t>(run.length - done), 0);
            if (copied > 0) {
                done += copied;
            } else if (copied == 0) {
                break; // the input ends early: it lost bytes
            } else if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
                       errno == EBADF || errno == EPERM || errno == ETXTBSY) {
                break; // refused (across file systems, an older system): copied through memory below
            } else if (errno != EINTR) {
                failed_ = true;
            }
        }
    }
#endif
    while (done < run.length && !failed_) {
        const int64_t at = run.offset + done;
        if (at >= input.size()) {
            break;
        }
        const auto wanted = static_cast<int32_t>(std::min<int64_t>(run.length - done, input.size() - at));
        const int32_t piece = std::min(wanted, static_cast<int32_t>(blockSize));
        // The input's window may hold the bytes already.
        int32_t got = 0;
        if (at >= input.windowStart_ && at + piece <= input.windowEnd_) {
            got = piece;
        } else {
            // Bytes gathered from the window must reach the file before it moves.
            writeGathered();
            got = std::min(piece, input.bringWindow(static_cast<int32_t>(at), piece));
        }
        if (got <= 0) {
            break;
        }
        gather(input.window_ + (at - input.windowStart_), static_cast<size_t>(got));
        done += got;
    }
    // Lost bytes of the input: zeros keep the file as long as its header says.
    static constexpr uint8_t zeros[4096] = {};
    while (done < run.length && !failed_) {
        const auto piece = static_cast<size_t>(std::min<int64_t>(run.length - done, sizeof zeros));
        append(zeros, piece);
        done += static_cast<int64_t>(piece);
    }
}

void OutputFile::gather(const uint8_t* bytes, size_t count)
{
#if TARNEX_POSIX_FILES
    // The media of most data chunks are a few kilobytes each: written where
    // they lie in the window, a thousand at a time, they are copied once
    // instead of twice.
    gathered_.emplace_back(bytes, count);
    if (gathered_.size() >= gatherLimit) {
        writeGathered();
    }
#else
    append(bytes, count);
#endif
}

void OutputFile::writeGathered()
{
#if TARNEX_POSIX_FILES
    if (gathered_.empty()) {
        return;
    }
    std::array<iovec, gatherLimit + 1> pieces{};
    size_t count = 0;
    if (!staged_.empty()) {
        pieces[count++] = iovec{staged_.data(), staged_.size()};
    }
    for (const std::span<const uint8_t> piece : gathered_) {
        pieces[count++] = iovec{const_cast<uint8_t*>(piece.data()), piece.size()};
    }
    gathered_.clear();
    staged_.clear();
    iovec* next = pieces.data();
    while (count > 0 && !failed_) {
        const ssize_t written = ::writev(descriptor_, next, static_cast<int>(count));
        if (written < 0) {
            failed_ = errno != EINTR;
            continue;
        }
        // A short write leaves the rest of the pieces, the first one perhaps in part.
        auto left = static_cast<size_t>(written);
        while (count > 0 && left >= next->iov_len) {
            left -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + left;
            next->iov_len -= left;
        }
    }
#endif
}

void OutputFile::flush()
{
    writeGathered();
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
#elif defined(_WIN32)
    while (count > 0 && !failed_) {
        // One call takes at most 2^32 - 1 bytes; blocks far smaller suffice.
        const auto piece = static_cast<DWORD>(std::min<size_t>(count, size_t{1} << 30));
        DWORD written = 0;
        failed_ = ::WriteFile(handle_, bytes, piece, &written, nullptr) == 0;
        bytes += written;
        count -= written;
    }
#else
    stream_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    failed_ = failed_ || stream_.fail();
#endif
}

bool OutputFile::closeDescriptor()
{
    opened_ = false;
    returnBlock(std::move(staged_));
#if TARNEX_POSIX_FILES
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    return closed;
#elif defined(_WIN32)
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return closed;
#else
    stream_.close();
    return !stream_.fail();
#endif
}

bool OutputFile::close()
{
    if (!opened_) {
        return false;
    }
    flush();
    // Some file systems report a failed write only when the file is closed.
    if (!closeDescriptor() || failed_) {
        failed_ = true;
        discard();
        return false;
    }
    if (!replacing_) {
        return true;
    }
    // The name is looked at once more just before it is replaced: it may
    // have become a link to the input meanwhile.
    if (denotesInputFile(name_)) {
        failed_ = true;
        discard();
        return false;
    }
#if defined(_WIN32)
    // Replaces a link at the name itself, never the file it leads to.
    const bool renamed =
        ::MoveFileExW(filePath(writtenName_).c_str(), filePath(name_).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    std::error_code error;
    std::filesystem::rename(filePath(writtenName_), filePath(name_), error);
    const bool renamed = !error;
#endif
    if (!renamed) {
        failed_ = true;
        discard();
        return false;
    }
    return true;
}

void OutputFile::discard()
{
    gathered_.clear();
    if (opened_) {
        closeDescriptor();
    }
    failed_ = true;
    if (!removable_) {
        return;
    }
    // Another run may have put its own file at the name meanwhile: only this
    // run's file is removed.
#if TARNEX_POSIX_FILES
    struct stat status {};
    if (::lstat(writtenName_.c_str(), &status) == 0 && static_cast<uint64_t>(status.st_dev) == device_ &&
        static_cast<uint64_t>(status.st_ino) == inode_) {
        ::unlink(writtenName_.c_str());
    }
#elif defined(_WIN32)
    if (identityOf(writtenName_) == FileIdentity{device_, inode_}) {
        ::DeleteFileW(filePath(writtenName_).c_str());
    }
#else
    std::error_code error;
    std::filesystem::remove(filePath(writtenName_), error);
#endif
}

} // namespace RipUtil
