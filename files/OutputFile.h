#pragma once

#include "files/ByteSource.h"
#include "files/System.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace RipUtil {

class Outputs;

// One output file, whole and from this run or not at all: no name ever
// shows a file that is not complete, however the run ends. The bytes go to a
// file that no name shows (where the system has such files) or to a short
// temporary name beside the output, and the file takes its name once
// complete, replacing what the name held (an earlier run's file, another
// run's, a link: a link is replaced, never followed). Where no temporary
// file can be made at all, an existing file is rewritten in place, unless the
// run's outputs are to be whole files only: then it is not written. A file
// that fails is removed and gives its bytes back to the run's limit. Writes
// are gathered into large blocks before they reach the file, so a file made
// of thousands of small pieces costs a handful of system calls. Made by the
// run's Outputs, which must outlive it.
class OutputFile {
public:
    // Whether the file's bytes count towards the run's output limit (the
    // log's do not: its lines are bounded by the message limit).
    enum class Counting { counted, uncounted };
    // How the name came to be: made from the output base (a device, a FIFO
    // or a folder found there is never written), or given whole by the user,
    // who may name a device on purpose (/dev/null): that is written as it stands.
    enum class Naming { fromBase, whole };

    // A file neither closed nor failed is incomplete: it is removed.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the file could not be created, and after it failed or was closed.
    bool isOpen() const { return opened_; }

    // Why the file could not be written, once that is known: the system's
    // words where it refused ("Permission denied", "No space left on
    // device"), "Is a directory", "Not a regular file" or "It is the input
    // file" for what holds the name, or the output limit's message. Empty
    // while nothing failed.
    const std::string& failure() const { return failure_; }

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

    // How the file comes to its name.
    enum class Placement {
        // A file without a name, linked to its name once complete.
        unnamed,
        // A temporary name beside the output, renamed over it once complete.
        temporary,
        // The name itself, which no temporary file could be made for: a file
        // created or rewritten there.
        inPlace,
        // A device named whole by the user: never replaced nor removed.
        asItStands,
        // No file at all: its bytes are counted and dropped.
        nowhere,
    };

    // Creates `name` for `outputs`; isOpen tells whether that worked. A file
    // that `keeps` what was written (the log) is put in place also after a
    // failed write.
    OutputFile(Outputs& outputs, const std::string& name, Counting counting, Naming naming, bool keeps);

    // Makes a file that takes its name once complete, or else one written at
    // the name itself.
    void createBeside(Outputs& outputs);
    // Puts the complete file at its name; false when that fails (the name
    // holds the input, a device, a FIFO or a folder).
    bool place();
    // Links the unnamed file under a temporary name and renames that over
    // the name, which holds a file already.
    bool replaceWithUnnamed();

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
    // Hands the file's block back to the run and counts it closed; the file
    // itself is then closed by the caller.
    void letGo();
    // Closes the file and hands its block back to the run.
    bool release();
    // Ends a failed or incomplete file that is still open: removes it (while
    // its name holds it) and closes it.
    void discard();
    // Keeps the first reason the file failed, for it and for the run.
    void fail(std::string reason);
    // The same in the system's words for the call that just failed.
    void failedCall();

    Outputs* outputs_;
    std::string name_;
    // The temporary name the bytes go to, while there is one.
    std::string temporaryName_;
    // The place of the temporary name in the table the interrupt handler
    // removes names from (-1: none).
    int unfinishedSlot_ = -1;
    Placement placement_ = Placement::unnamed;
    bool counted_ = true;
    bool keeps_ = false;
    bool failed_ = false;
    std::string failure_;
    // Bytes charged to the run's limit, given back when the file goes.
    uint64_t charged_ = 0;
    // Bytes handed to the file.
    uint64_t bytes_ = 0;
    // A file held the name, and no temporary file could be made to replace it.
    bool replaceRefused_ = false;
    bool opened_ = false;
    System::File file_;
    std::vector<uint8_t> staged_;
    // Pieces of the source's window waiting for writeGathered.
    std::vector<std::span<const uint8_t>> gathered_;
};

} // namespace RipUtil
