#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

class RipInput;

// Names the run's input file while it lives, which no output may ever
// replace: a damaged command line such as "tarnex foo-log.txt -o foo" must
// not truncate its own input. Its end forgets the file, so a process that
// runs several rips (the tests) starts each one afresh. One at a time.
class ProtectedInput {
public:
    explicit ProtectedInput(const std::string& path);
    ~ProtectedInput();
    ProtectedInput(const ProtectedInput&) = delete;
    ProtectedInput& operator=(const ProtectedInput&) = delete;
};

// True when `name` denotes the protected input file on disk (the same file,
// also through a link or another spelling of its path).
bool denotesInputFile(const std::string& name);

// The most bytes the files of one run may hold together, while it lives: a
// small damaged file can state pictures and frames that would fill any disk.
// Its start sets the count of bytes written to 0; its end restores the
// default. One at a time.
class OutputLimit {
public:
    // `bytes` is the limit; `text` is how the user wrote it, for the message.
    OutputLimit(uint64_t bytes, std::string text);
    ~OutputLimit();
    OutputLimit(const OutputLimit&) = delete;
    OutputLimit& operator=(const OutputLimit&) = delete;

    // The default limit, 16 GiB, and how a user writes it.
    static constexpr uint64_t defaultBytes = uint64_t{16} << 30;
    static constexpr std::string_view defaultText = "16G";
};

// A run of bytes of the input file.
struct InputRun {
    int64_t offset = 0;
    int64_t length = 0;
};

// One output file, whole and from this run or not at all. A name that does
// not exist yet is created exclusively and written in place; a name that
// exists (an earlier run's file, another run's, a link) is written under a
// temporary name in the same folder and renamed over it once complete, so a
// link there is replaced, never followed. A file that fails is removed while
// its name still holds this run's file. Writes are gathered into large
// blocks before they reach the file, so a file made of thousands of small
// pieces costs a handful of system calls. A device or a pipe found at the
// name is written as it stands.
class OutputFile {
public:
    // Whether the file's bytes count towards the run's OutputLimit (the log's
    // do not: its lines are bounded by the message limit).
    enum class Counting { counted, uncounted };

    // Creates `name`. When `name` denotes the input file nothing is created
    // and the file counts as failed.
    explicit OutputFile(const std::string& name, Counting counting = Counting::counted);
    // A file neither closed nor failed is incomplete: it is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the file could not be created, and after it failed or was closed.
    bool isOpen() const { return opened_; }

    // Appends bytes. Throws DefaultException (kind outputLimit) after
    // removing the file when they would take the run past its OutputLimit.
    void write(std::span<const uint8_t> bytes);
    void write(const void* bytes, size_t count);

    // Appends the bytes of `runs` of the input, in order, copied by the
    // system from file to file where it can. Bytes of a run past the end of
    // the input (lost since it was measured) are written as zeros, so the
    // file agrees with a header written from the sizes. Throws as write does.
    void copyFromInput(RipInput& input, std::span<const InputRun> runs);

    // Completes the file (renaming it into place where it replaces a name);
    // true only when it was created and every byte reached it. A file that
    // failed is removed.
    bool close();

private:
    void charge(uint64_t count);
    // Appends bytes already charged.
    void append(const uint8_t* bytes, size_t count);
    void flush();
    void writeThrough(const uint8_t* bytes, size_t count);
    // Queues bytes of the input's window to be written where they lie, after
    // what is staged; they must be written (writeGathered) before the window
    // moves. Where the system has no gathering write they are staged.
    void gather(const uint8_t* bytes, size_t count);
    void writeGathered();
    void copyRun(RipInput& input, InputRun run);
    // Ends a failed or incomplete file: closes it and removes it.
    void discard();
    bool closeDescriptor();

    std::string name_;
    // Where the bytes go: the name itself, or a temporary name beside it.
    std::string writtenName_;
    bool replacing_ = false;
    // False for a device or a pipe found at the name, which is never removed.
    bool removable_ = true;
    bool counted_ = true;
    int descriptor_ = -1;
    // The file's handle on Windows, in place of the descriptor.
    void* handle_ = nullptr;
    // The identity of the file created, to tell whether a name still holds it.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    bool failed_ = false;
    std::ofstream stream_;
    std::vector<uint8_t> staged_;
    // Pieces of the input's window waiting for writeGathered.
    std::vector<std::span<const uint8_t>> gathered_;
    bool opened_ = false;
};

} // namespace RipUtil
