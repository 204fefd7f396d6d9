#pragma once

#include "files/OutputFile.h"
#include "files/PictureMemory.h"
#include "files/System.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

// The output files of one run: every file the run writes is made here. It
// knows the run's input file, which no output may ever replace (a damaged
// command line such as "tarnex foo-log.txt -o foo" must not truncate its own
// input), keeps the run's output limit (a small damaged file can state
// pictures and frames that would fill any disk) and the memory blocks in
// which the files gather their bytes. It must outlive every file it made.
class Outputs {
public:
    // The limit when the command line names none: 16 GiB.
    static constexpr uint64_t defaultLimit = uint64_t{16} << 30;
    // That limit as a user would write it.
    static constexpr std::string_view defaultLimitText = "16G";

    // Outputs of a run reading `inputPath` (empty: nothing to protect),
    // whose counted files may hold `limitBytes` bytes together; `limitText`
    // is the limit as the user wrote it, for the message that stops the run.
    explicit Outputs(const std::string& inputPath = {}, uint64_t limitBytes = defaultLimit,
                     std::string limitText = std::string(defaultLimitText));
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Creates `name` as a file of this run; its isOpen is false when that
    // failed. A name that denotes the input file is never replaced: its
    // close fails.
    OutputFile create(const std::string& name, OutputFile::Counting counting = OutputFile::Counting::counted,
                      OutputFile::Naming naming = OutputFile::Naming::fromBase);
    // Why the last file of this run that failed could not be written, as
    // OutputFile::failure tells it; empty while none failed.
    const std::string& lastFailure() const { return lastFailure_; }

    // Creates `name` as the run's log: uncounted, and put in place with what
    // reached it also when a write fails (a full disk), never removed.
    OutputFile createLog(const std::string& name);

    // Makes the limit one of all the Outputs given the same `used`: their
    // counted files together may hold the limit's bytes, whatever thread each
    // runs on. `used` must outlive this.
    void shareLimit(std::atomic<uint64_t>& used) { sharedUsed_ = &used; }

    // With `keep`, a name that holds something already is left as it is:
    // create makes nothing there and notes the name as kept.
    void keepExisting(bool keep) { keepExisting_ = keep; }
    // With `nowhere`, every file of the run is made, written and completed
    // without reaching the system: a run that only asks what it would meet.
    void writeNowhere(bool nowhere) { nowhere_ = nowhere; }
    // With `whole`, a file is never written at its name itself: where no
    // temporary file can be made beside it, a name holding a file is not
    // replaced ("cannot replace NAME: no room for a temporary file"), and a
    // free one is not created, rather than leave a file an interrupted run
    // would cut short.
    void wholeFilesOnly(bool whole) { wholeFilesOnly_ = whole; }
    // The memory the run's pictures share with other runs' (nothing: no limit).
    void sharePictureMemory(PictureMemory* memory) { pictureMemory_ = memory; }
    PictureMemory* pictureMemory() const { return pictureMemory_; }
    // Called with each file's name and size as it is completed.
    void onWritten(std::function<void(const std::string&, uint64_t)> call) { onWritten_ = std::move(call); }

    // Why one of this run's names holds no file of this run.
    struct Unwritten {
        bool kept = false;
        // It could not be created (else it failed while written or closed).
        bool atCreate = false;
        // Why, as OutputFile::failure tells it; empty when nobody said.
        std::string reason;
        // A file held the name and could not be replaced (no temporary file).
        bool atReplace = false;
    };
    // What became of `name` when the run did not write it; nothing for a
    // name written or never made.
    std::optional<Unwritten> unwrittenOf(const std::string& name) const;
    // The line that tells the user why a failed output is missing:
    // "cannot create NAME: REASON", "cannot replace NAME: REASON" or "cannot
    // write NAME: REASON", with the
    // name as the caller shows it.
    static std::string failureLine(const Unwritten& unwritten, const std::string& shownName);

    // Files completed (the log among them), and their bytes.
    uint64_t filesWritten() const { return filesWritten_; }
    uint64_t bytesWritten() const { return bytesWritten_; }

    // True when `name` denotes the input file on disk (the same file, also
    // through a link or another spelling of its path). One query of the
    // system, which for a name that does not exist fails at once.
    bool denotesInput(const std::string& name) const;

private:
    friend class OutputFile;

    // Takes `count` more bytes of the limit; false (taking none) when they
    // would pass it.
    bool charge(uint64_t count);
    // Gives back bytes of a file that was removed.
    void giveBack(uint64_t count);
    // Why a complete file may not take `name`: it holds a folder ("Is a
    // directory"), a device, a FIFO or a socket ("Not a regular file"), or is
    // the input ("It is the input file"). Empty when it holds nothing, or a
    // file or a link other than the input.
    std::string refusalAt(const std::string& name) const;
    // The message of the failure that passing the limit ends the run with.
    std::string limitMessage() const;

    // A block for a new file to gather its bytes in: a spare one when there is.
    std::vector<uint8_t> takeBlock();
    void returnBlock(std::vector<uint8_t>&& block);

    // A fresh temporary name in the folder of `name`: ".tarnex-" and twelve
    // characters, as short whatever the name (a name near the system's
    // limit still gets one). Names of concurrent runs meet rarely; they are
    // created exclusively and drawn again when taken.
    static std::string temporaryName(const std::string& name);

    void noteWritten(const std::string& name, uint64_t bytes);
    void noteUnwritten(const std::string& name, Unwritten unwritten) { unwritten_[name] = unwritten; }

    std::optional<System::FileIdentity> input_;
    bool keepExisting_ = false;
    bool nowhere_ = false;
    bool wholeFilesOnly_ = false;
    PictureMemory* pictureMemory_ = nullptr;
    std::function<void(const std::string&, uint64_t)> onWritten_;
    std::unordered_map<std::string, Unwritten> unwritten_;
    uint64_t filesWritten_ = 0;
    uint64_t bytesWritten_ = 0;
    uint64_t limit_;
    uint64_t used_ = 0;
    std::atomic<uint64_t>* sharedUsed_ = nullptr;
    std::string limitText_;
    // Blocks of files already closed, kept for the next files: fresh memory
    // costs the system a page fault for every 4 KB, which for many small
    // files would cost more than writing them.
    std::vector<std::vector<uint8_t>> spares_;
    std::string lastFailure_;
    // Files made and not yet closed or failed; none may be left at the end.
    uint64_t openFiles_ = 0;
};

} // namespace RipUtil
