#pragma once

#include "files/ByteSource.h"
#include "files/FilePlacement.h"
#include "files/WriterPool.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace RipUtil {

// Why one of a run's names holds no file of this run.
struct Unwritten {
    bool kept = false;
    // It could not be created (else it failed while written or closed).
    bool atCreate = false;
    // Why, as OutputFile::failure tells it; empty when nobody said.
    std::string reason;
    // A file held the name and could not be replaced (no temporary file).
    bool atReplace = false;
};

// Is given, in order, every byte of a file that its run writes nowhere, and
// told the file's name once it is complete: what a run that writes nothing
// learns of the files it would write. A file that fails tells nothing.
class WrittenBytes {
public:
    virtual ~WrittenBytes() = default;
    virtual void add(std::span<const uint8_t> bytes) = 0;
    virtual void completed(const std::string& name) = 0;
};

// What an output file keeps account of with the run that made it (the run's
// Outputs): the output limit, the memory blocks files gather their bytes in,
// and what became of each name.
class OutputLedger {
public:
    // Takes `count` more bytes of the limit; false (taking none) when they
    // would pass it.
    virtual bool charge(uint64_t count) = 0;
    // Gives back bytes of a file that was removed.
    virtual void giveBack(uint64_t count) = 0;
    // The message of the failure that passing the limit ends the run with.
    virtual std::string limitMessage() const = 0;
    // What every name a complete file takes must allow.
    virtual const PlacementRules& placementRules() const = 0;
    // Counts a file open and gives it a block to gather its bytes in.
    virtual std::vector<uint8_t> fileOpened() = 0;
    // Counts it closed and takes its block back.
    virtual void fileClosed(std::vector<uint8_t>&& block) = 0;
    // The reason a file failed, as soon as it is known.
    virtual void fileFailed(const std::string& reason) = 0;
    virtual void noteWritten(const std::string& name, uint64_t bytes) = 0;
    virtual void noteUnwritten(const std::string& name, Unwritten unwritten) = 0;
    // Takes a complete file for the writer threads; `bytes` it holds, of
    // which `charged` count towards the limit, to be given back should it fail.
    virtual void hand(std::shared_ptr<HandedFile> file, uint64_t bytes, uint64_t charged) = 0;
    // Waits for every file handed over, and tells what became of each.
    virtual void settle() = 0;

protected:
    ~OutputLedger() = default;
};

// One output file, whole and from this run or not at all: no name ever
// shows a file that is not complete, however the run ends. Where the file
// goes until then is its FilePlacement's (a file that no name shows, or a
// short temporary name beside the output, and the name once complete,
// replacing what the name held; where no temporary file can be made at all,
// the name itself, unless the run's outputs are to be whole files only); the
// bytes are written here. A file that fails is removed and gives its bytes
// back to the run's limit. Writes are gathered into large blocks before they
// reach the file, so a file made of thousands of small pieces costs a
// handful of system calls. Made by the run's Outputs, which must outlive it.
class OutputFile {
public:
    // Whether the file's bytes count towards the run's output limit (the
    // log's do not: its lines are bounded by the message limit).
    enum class Counting { counted, uncounted };
    using Naming = FilePlacement::Naming;

    // A file kept with `ledger` whose bytes go where `placement` (created,
    // or not when nothing could be) says. A file that `keeps` what was
    // written (the log) is put in place also after a failed write.
    OutputFile(OutputLedger& ledger, FilePlacement placement, Counting counting, bool keeps);
    // A counted file that is created only once complete, by the writer
    // threads, to which close hands it with its bytes; one that outgrows a
    // block on the way is created and written here after all.
    OutputFile(OutputLedger& ledger, std::shared_ptr<HandedFile> handed);
    // A file neither closed nor failed is incomplete: it is removed.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Size of the block in which writes reach a file.
    static constexpr size_t blockSize = size_t{1} << 20;

    // For a file written nowhere: `seen` is given its bytes, those copied
    // from the input read from it, as they would reach a file.
    void showTo(std::unique_ptr<WrittenBytes> seen) { seen_ = std::move(seen); }

    // False when the file could not be created, and after it failed or was closed.
    bool isOpen() const { return opened_; }

    // Why the file could not be written, once that is known: the system's
    // words where it refused ("Permission denied", "No space left on
    // device"), "Is a directory", "Not a regular file" or "It is the input
    // file" for what holds the name, or the output limit's message. Empty
    // while nothing failed.
    const std::string& failure() const { return placement_.failure(); }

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
    // failed is removed. A file for the writer threads is handed to them:
    // true, and what became of it is told once the run's outputs settle.
    bool close();

private:
    bool writesNowhere() const { return placement_.kind() == FilePlacement::Kind::nowhere; }
    // Takes `count` bytes of the limit; false when the file, to be written by
    // the writer threads, turned out not to be creatable (its bytes are then
    // dropped, as those of a file that failed at its creation).
    bool charge(uint64_t count);
    // Keeps bytes for the writer threads, or writes them here once the file
    // outgrows its block.
    void hold(const uint8_t* bytes, size_t count);
    // Creates the file for the writer threads here after all, once those
    // handed before it are done, and writes what it holds so far.
    void writeHere();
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
    // itself is then closed by its placement.
    void letGo();
    // Ends a failed or incomplete file that is still open: removes it (while
    // its name holds it) and closes it.
    void discard();
    // Keeps the first reason the file failed, for it and for the run.
    void fail(std::string reason);
    // The same in the system's words for the call that just failed.
    void failedCall();
    // Tells the run the first reason, once the placement knows one.
    void tellFailure();

    OutputLedger* ledger_;
    FilePlacement placement_;
    bool counted_ = true;
    bool keeps_ = false;
    bool failureTold_ = false;
    // Bytes charged to the run's limit, given back when the file goes.
    uint64_t charged_ = 0;
    // Bytes handed to the file.
    uint64_t bytes_ = 0;
    bool opened_ = false;
    std::vector<uint8_t> staged_;
    // Pieces of the source's window waiting for writeGathered.
    std::vector<std::span<const uint8_t>> gathered_;
    // The file for the writer threads while its bytes are gathered; null
    // for a file written here.
    std::shared_ptr<HandedFile> handed_;
    // The input its pieces are copied from.
    ByteSource* source_ = nullptr;
    // Given the bytes of a file written nowhere; null: nobody asks.
    std::unique_ptr<WrittenBytes> seen_;
};

} // namespace RipUtil
