#pragma once

#include "files/ByteSource.h"
#include "files/System.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace RipUtil {

class Outputs;

// One output file, whole and from this run or not at all. A name that does
// not exist yet is created exclusively and written in place; a name that
// exists (an earlier run's file, another run's, a link) is written under a
// temporary name in the same folder and renamed over it once complete, so a
// link there is replaced, never followed. A file that fails is removed while
// its name still holds this run's file. Writes are gathered into large
// blocks before they reach the file, so a file made of thousands of small
// pieces costs a handful of system calls. A device or a pipe found at the
// name is written as it stands. Made by the run's Outputs, which must
// outlive it.
class OutputFile {
public:
    // Whether the file's bytes count towards the run's output limit (the
    // log's do not: its lines are bounded by the message limit).
    enum class Counting { counted, uncounted };

    // A file neither closed nor failed is incomplete: it is removed.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the file could not be created, and after it failed or was closed.
    bool isOpen() const { return opened_; }

    // Appends bytes. Throws DefaultException (kind outputLimit) after
    // removing the file when they would take the run past its output limit.
    void write(std::span<const uint8_t> bytes);
    void write(const void* bytes, size_t count);

    // Appends the bytes of `runs` of `source`, in order, copied by the system
    // from file to file where it can. Bytes of a run past the end of the
    // source (lost since it was measured) are written as zeros, so the file
    // agrees with a header written from the sizes. Throws as write does.
    void copyFrom(ByteSource& source, std::span<const InputRun> runs);

    // Completes the file (renaming it into place where it replaces a name);
    // true only when it was created and every byte reached it. A file that
    // failed is removed.
    bool close();

private:
    friend class Outputs;

    // Size of the block in which writes reach a file.
    static constexpr size_t blockSize = size_t{1} << 20;

    // Creates `name` for `outputs`; isOpen tells whether that worked. When
    // `name` denotes the run's input file nothing is created.
    OutputFile(Outputs& outputs, const std::string& name, Counting counting);

    void charge(uint64_t count);
    // Appends bytes already charged.
    void append(const uint8_t* bytes, size_t count);
    void flush();
    void writeThrough(const uint8_t* bytes, size_t count);
    // Queues bytes of the source's window to be written where they lie, after
    // what is staged; they must be written (writeGathered) before the window
    // moves. Where the system has no gathering write they are staged.
    void gather(const uint8_t* bytes, size_t count);
    void writeGathered();
    void copyRun(ByteSource& source, InputRun run);
    // Closes the file and hands its block back to the run.
    bool release();
    // Ends a failed or incomplete file that is still open: removes it (while
    // its name holds it) and closes it.
    void discard();
    // Takes the system's error number of a failure just met, unless one is held.
    void noteError();

    Outputs* outputs_;
    std::string name_;
    // Where the bytes go: the name itself, or a temporary name beside it.
    std::string writtenName_;
    bool replacing_ = false;
    // False for a device or a pipe found at the name, which is never removed.
    bool removable_ = true;
    bool counted_ = true;
    bool failed_ = false;
    bool opened_ = false;
    // Bytes handed to the file, and the system's error number at its first failure.
    uint64_t bytes_ = 0;
    int error_ = 0;
    System::File file_;
    std::vector<uint8_t> staged_;
    // Pieces of the source's window waiting for writeGathered.
    std::vector<std::span<const uint8_t>> gathered_;
};

} // namespace RipUtil
