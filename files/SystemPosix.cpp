// The system calls of a POSIX system (Linux and its kin).
#include "files/FilePath.h"
#include "files/System.h"
#include "files/UnfinishedNames.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace RipUtil {

std::filesystem::path filePath(const std::string& name)
{
    return std::filesystem::path(name);
}

std::string pathText(const std::filesystem::path& path)
{
    return path.native();
}

namespace System {

namespace {

int descriptorOf(const File& file)
{
    return static_cast<int>(file.native());
}

FileStatus statusFrom(const struct stat& status)
{
    FileKind kind = FileKind::other;
    if (S_ISREG(status.st_mode)) {
        kind = FileKind::regular;
    } else if (S_ISLNK(status.st_mode)) {
        kind = FileKind::link;
    } else if (S_ISDIR(status.st_mode)) {
        kind = FileKind::folder;
    }
    return {FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)}, kind};
}

// One gathering write takes at most this many pieces.
#if defined(IOV_MAX)
constexpr size_t mostPieces = IOV_MAX;
#else
constexpr size_t mostPieces = 16;
#endif

// The open `file` when there is one, else what `name` holds, looked at as
// `links` says.
std::optional<FileStatus> statusAt(const File* file, const std::string& name, Links links)
{
    struct stat status {};
    const int failed = file != nullptr
                           ? ::fstat(descriptorOf(*file), &status)
                           : ::fstatat(AT_FDCWD, name.c_str(), &status, links == Links::own ? AT_SYMLINK_NOFOLLOW : 0);
    if (failed != 0) {
        return std::nullopt;
    }
    return statusFrom(status);
}

} // namespace

bool File::close()
{
    if (!isOpen()) {
        return true;
    }
    // The descriptor is released whatever close says, so it is never retried.
    const bool closed = ::close(static_cast<int>(std::exchange(native_, closedValue))) == 0;
    return closed || errno == EINTR;
}

std::optional<FileStatus> statusOf(const std::string& name, Links links)
{
    return statusAt(nullptr, name, links);
}

std::optional<OpenedInput> openInput(const std::string& name)
{
    File file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptorOf(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    if (S_ISREG(status.st_mode)) {
        return OpenedInput{std::move(file), InputKind::regular, static_cast<uint64_t>(status.st_size)};
    }
    return OpenedInput{std::move(file), InputKind::stream, 0};
}

size_t readAt(const File& file, uint64_t offset, uint8_t* into, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptorOf(file), into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

std::optional<size_t> readNext(const File& file, uint8_t* into, size_t count)
{
    for (;;) {
        const ssize_t got = ::read(descriptorOf(file), into, count);
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

File createScratch()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
#if defined(O_TMPFILE)
    File file(::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.isOpen()) {
        return file;
    }
#endif
    // A name that goes at once leaves the file nameless all the same.
    std::string name = std::string(folder) + "/.tarnex-XXXXXX";
    File named(::mkostemp(name.data(), O_CLOEXEC));
    if (named.isOpen()) {
        ::unlink(name.c_str());
    }
    return named;
}

Created createNew(const std::string& name)
{
    Created created;
    created.file = File(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    created.nameTaken = !created.file.isOpen() && errno == EEXIST;
    return created;
}

#if defined(O_TMPFILE)
namespace {

// How this process gives an unnamed file a name, learnt from the first file
// it makes and kept for the run: every later file takes the way that worked
// without trying the others again.
enum LinkWay : int {
    untried,
    // The descriptor itself (AT_EMPTY_PATH): one call, no path to walk.
    emptyPath,
    // Its link in /proc, followed: for kernels that refuse the first way
    // to a process without the privilege.
    procSelf,
    // Neither (no /proc, a kernel that refuses both): temporary names.
    noWay,
};

std::atomic<int> linkWay{untried};

int unnamedOpen(const char* folder)
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool linkThroughDescriptor(int descriptor, const char* name)
{
    return ::linkat(descriptor, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;
}

bool linkThroughProc(int descriptor, const char* name)
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

// Tries the ways in order on a file of its own, in the folder where the first
// unnamed file was just made, under a name that goes again at once.
LinkWay learnLinkWay(const char* folder)
{
    const File probe(unnamedOpen(folder));
    if (!probe.isOpen()) {
        return untried;
    }
    // A temporary name of this process (see temporaryNameOwner), in case it
    // is left behind.
    static std::atomic<uint64_t> probes{0};
    const auto drawn = static_cast<uint64_t>(::time(nullptr)) * 7919 + probes.fetch_add(1);
    const std::string tail = UnfinishedNames::temporaryNameOf(processId(), drawn);
    char name[PATH_MAX];
    const size_t length = std::strlen(folder);
    const char* separator = length > 0 && folder[length - 1] == '/' ? "" : "/";
    if (std::snprintf(name, sizeof name, "%s%s%s", folder, separator, tail.c_str()) >= static_cast<int>(sizeof name)) {
        return untried;
    }
    // Held like any temporary name, so an interrupt between the link and the
    // unlink below removes it too.
    const int slot = UnfinishedNames::hold(name);
    if (slot == UnfinishedNames::interruptedSlot) {
        return untried;
    }
    struct Release {
        int slot;
        ~Release() { UnfinishedNames::release(slot); }
    } const release{slot};
    LinkWay way = noWay;
    if (linkThroughDescriptor(descriptorOf(probe), name)) {
        way = emptyPath;
    } else if (linkThroughProc(descriptorOf(probe), name)) {
        way = procSelf;
    } else if (errno != ENOENT && errno != EPERM && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) {
        // A failure of the folder (full, its quota spent) tells nothing of the ways.
        return untried;
    }
    if (way != noWay) {
        ::unlink(name);
    }
    return way;
}

} // namespace
#endif

Created createUnnamed(const std::string& folder)
{
    Created created;
#if defined(O_TMPFILE)
    const char* at = folder.empty() ? "." : folder.c_str();
    if (linkWay.load(std::memory_order_relaxed) == noWay) {
        created.unsupported = true;
        return created;
    }
    created.file = File(unnamedOpen(at));
    if (!created.file.isOpen()) {
        // Kernels before O_TMPFILE take the flag for O_DIRECTORY alone.
        created.unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return created;
    }
    // Asked again: another thread may have learnt meanwhile that no way works.
    int way = linkWay.load(std::memory_order_relaxed);
    if (way == untried) {
        way = learnLinkWay(at);
        if (way != untried) {
            linkWay.store(way, std::memory_order_relaxed);
        }
    }
    if (way == noWay) {
        created.file.close();
        created.unsupported = true;
    }
#else
    (void)folder;
    created.unsupported = true;
#endif
    return created;
}

Linked linkUnnamed(const File& file, const std::string& name)
{
#if defined(O_TMPFILE)
    const int way = linkWay.load(std::memory_order_relaxed);
    bool linked = way != procSelf && linkThroughDescriptor(descriptorOf(file), name.c_str());
    // Not learnt yet (the first probe could not tell): the second way too.
    if (!linked && (way == procSelf || (way == untried && errno != EEXIST))) {
        linked = linkThroughProc(descriptorOf(file), name.c_str());
    }
    if (linked) {
        return Linked::done;
    }
    return errno == EEXIST ? Linked::nameTaken : Linked::failed;
#else
    (void)file;
    (void)name;
    return Linked::failed;
#endif
}

Created createTemporary(const std::string& name)
{
    return createNew(name);
}

bool placeTemporary(File&& file, const std::string& from, const std::string& to)
{
    // Some file systems report a failed write only when the file is closed.
    File closing = std::move(file);
    return closing.close() && ::rename(from.c_str(), to.c_str()) == 0;
}

File openToRewrite(const std::string& name)
{
    File file(::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(descriptorOf(file), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::ftruncate(descriptorOf(file), 0) != 0) {
        return File();
    }
    return file;
}

File openExisting(const std::string& name)
{
    // A FIFO that nobody reads would hold the open for ever; without a
    // reader it fails at once instead. Writes then wait as they should.
    File file(::open(name.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
    const int flags = file.isOpen() ? ::fcntl(descriptorOf(file), F_GETFL) : -1;
    if (flags == -1 || ::fcntl(descriptorOf(file), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return File();
    }
    return file;
}

bool writeAll(const File& file, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(descriptorOf(file), bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool gathersWrites()
{
    return true;
}

bool writeGathered(const File& file, std::span<const std::span<const uint8_t>> pieces)
{
    iovec batch[mostPieces];
    while (!pieces.empty()) {
        size_t count = std::min(pieces.size(), mostPieces);
        for (size_t i = 0; i < count; ++i) {
            batch[i] = iovec{const_cast<uint8_t*>(pieces[i].data()), pieces[i].size()};
        }
        pieces = pieces.subspan(count);
        iovec* next = batch;
        while (count > 0) {
            const ssize_t written = ::writev(descriptorOf(file), next, static_cast<int>(count));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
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
    }
    return true;
}

Copied copyRange(const File& from, uint64_t offset, const File& to, uint64_t count)
{
#if defined(__linux__)
    auto at = static_cast<off64_t>(offset);
    for (;;) {
        const ssize_t copied = ::copy_file_range(descriptorOf(from), &at, descriptorOf(to), nullptr,
                                                 static_cast<size_t>(std::min<uint64_t>(count, SSIZE_MAX)), 0);
        if (copied > 0) {
            return {Copied::Outcome::copied, static_cast<uint64_t>(copied)};
        }
        if (copied == 0) {
            return {Copied::Outcome::sourceEnded, 0};
        }
        switch (errno) {
        case EINTR:
            continue;
        // Across file systems, on an older kernel, or between files the
        // call does not take: the bytes can still go through memory.
        case EXDEV:
        case ENOSYS:
        case EOPNOTSUPP:
        case EINVAL:
        case EBADF:
        case EPERM:
        case ETXTBSY:
            return {Copied::Outcome::refused, 0};
        default:
            return {Copied::Outcome::failed, 0};
        }
    }
#else
    (void)from;
    (void)offset;
    (void)to;
    (void)count;
    return {Copied::Outcome::refused, 0};
#endif
}

bool rename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeIfHolds(const std::string& name, const File& file)
{
    const std::optional<FileStatus> own = statusAt(&file, {}, Links::own);
    const std::optional<FileStatus> named = statusOf(name, Links::own);
    if (own && named && named->identity == own->identity) {
        ::unlink(name.c_str());
    }
}

void remove(const std::string& name)
{
    ::unlink(name.c_str());
}

std::string errorText()
{
    const int error = errno;
    char text[256] = {};
    // The GNU strerror_r returns its text, which need not be in `text`; the
    // POSIX one fills `text`.
    const auto found = ::strerror_r(error, text, sizeof text);
    if constexpr (std::is_pointer_v<std::remove_const_t<decltype(found)>>) {
        return found;
    } else {
        return text;
    }
}

uint64_t processId()
{
    return static_cast<uint64_t>(::getpid());
}

bool processRunning(uint64_t id)
{
    if (id == 0 || id > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) {
        return false;
    }
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

namespace {

void (*removeUnfinishedNames)() = nullptr;

extern "C" void endInterrupted(int signal)
{
    removeUnfinishedNames();
    // Ends the process as the signal would have: its status tells the shell
    // what happened (128 + the number).
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

} // namespace

void removeOnInterrupt(void (*removeUnfinished)())
{
    static const bool installed = [removeUnfinished] {
        removeUnfinishedNames = removeUnfinished;
        constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
        struct sigaction action {};
        action.sa_handler = endInterrupted;
        ::sigemptyset(&action.sa_mask);
        // One handler at a time: a second signal waits for the first to end the process.
        for (const int signal : signals) {
            ::sigaddset(&action.sa_mask, signal);
        }
        for (const int signal : signals) {
            struct sigaction previous {};
            // "nohup tarnex ..." keeps its hangups ignored.
            if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
                ::sigaction(signal, &action, nullptr);
            }
        }
        return true;
    }();
    (void)installed;
}

void removeNow(const char* name)
{
    ::unlink(name);
}

void ignoreClosedOutput()
{
    std::signal(SIGPIPE, SIG_IGN);
}

unsigned prepareConsole()
{
    return 0;
}

void restoreConsole(unsigned)
{
}

void tuneAllocator()
{
#if defined(__GLIBC__)
    // By default each block of 128 KB or more is mapped apart and handed back
    // when freed, so every growth step of a large vector pays a page fault
    // per 4 KB again; from the heap the memory is reused instead.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

bool dosPaths()
{
    return false;
}

std::string standardInputName()
{
    return "/dev/stdin";
}

bool isTerminal(StandardStream stream)
{
    return ::isatty(stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

unsigned processorCount()
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

bool namesFilesWhenComplete()
{
#if defined(O_TMPFILE)
    return true;
#else
    return false;
#endif
}

size_t pageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

void populatePages(void* start, size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    // A refusal (an older kernel) leaves the pages to be faulted in as usual.
    ::madvise(start, bytes, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

FolderMade makeFolder(const std::string& name)
{
    if (::mkdir(name.c_str(), 0777) == 0) {
        return FolderMade::made;
    }
    if (errno != EEXIST) {
        return FolderMade::failed;
    }
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        // A link that leads nowhere: the name is taken, by nothing to enter.
        errno = EEXIST;
        return FolderMade::failed;
    }
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return FolderMade::failed;
    }
    return FolderMade::there;
}

void removeFolder(const std::string& name)
{
    ::rmdir(name.c_str());
}

std::string comparedName(const std::string& name)
{
    return name;
}

bool expandsPatterns()
{
    return false;
}

char folderSeparator()
{
    return '/';
}

} // namespace System

} // namespace RipUtil
