#pragma once

#include "files/OutputFile.h"
#include "files/PictureMemory.h"
#include "files/System.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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
class Outputs : public OutputLedger {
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

    // Creates `name` as a file for the writer threads (see handTo), or as
    // create does while there are none. Its close hands it over and returns
    // true: whether it was written is told by unwrittenOf once the files
    // handed before it and it are done (settle, or a step of afterHanded).
    // A `fence` is a file whose failure ends the run: no file handed after
    // it takes its name unless the fence took its own.
    OutputFile createHanded(const std::string& name, bool fence = false);
    // With a pool, files made by createHanded are created, written and named
    // by its threads while the run goes on; null: by the run itself.
    void handTo(WriterPool* pool);
    // Waits for every file handed over and tells what became of each, in
    // the order they were handed over (unwrittenOf, the files counted, the
    // callback of onWritten), running between them the steps they held back.
    void settle() override;
    // Runs `step` once every file handed over so far is done and told: at
    // once when none is waiting, and within a step. The run's lines and
    // records of outcomes thus come in the order they would without writers.
    // A step that throws ends the run where it stands: what was handed and
    // held back after it is dropped untold (a fence that failed keeps every
    // later file from its name), and the exception goes on from the call
    // that ran the step.
    void afterHanded(std::function<void()> step);
    // Holds `step` back like afterHanded; false (keeping nothing) when it
    // would run at once.
    bool holdBack(std::function<void()>& step);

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
    // With files written nowhere, each is shown to what `make` gives for it
    // (OutputFile::showTo); empty: to nothing.
    void showNowhereTo(std::function<std::unique_ptr<WrittenBytes>()> make) { showNowhere_ = std::move(make); }
    // With `whole`, a file is never written at its name itself: where no
    // temporary file can be made beside it, a name holding a file is not
    // replaced ("cannot replace NAME: no room for a temporary file"), and a
    // free one is not created, rather than leave a file an interrupted run
    // would cut short.
    void wholeFilesOnly(bool whole) { rules_.wholeFilesOnly = whole; }
    // The memory the run's pictures share with other runs' (nothing: no limit).
    void sharePictureMemory(PictureMemory* memory) { pictureMemory_ = memory; }
    PictureMemory* pictureMemory() const { return pictureMemory_; }
    // Called with each file's name and size as it is completed.
    void onWritten(std::function<void(const std::string&, uint64_t)> call) { onWritten_ = std::move(call); }

    // Why one of this run's names holds no file of this run.
    using Unwritten = RipUtil::Unwritten;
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
    bool denotesInput(const std::string& name) const { return rules_.denotesInput(name); }

private:
    OutputFile make(const std::string& name, OutputFile::Counting counting, OutputFile::Naming naming, bool keeps);

    bool charge(uint64_t count) override;
    void giveBack(uint64_t count) override;
    std::string limitMessage() const override;
    const PlacementRules& placementRules() const override { return rules_; }
    // A spare block when there is one: fresh memory costs the system a page
    // fault for every 4 KB, which for many small files would cost more than
    // writing them.
    std::vector<uint8_t> fileOpened() override;
    void fileClosed(std::vector<uint8_t>&& block) override;
    void fileFailed(const std::string& reason) override { lastFailure_ = reason; }
    void noteWritten(const std::string& name, uint64_t bytes) override;
    void noteUnwritten(const std::string& name, Unwritten unwritten) override { unwritten_[name] = unwritten; }
    void hand(std::shared_ptr<HandedFile> file, uint64_t bytes, uint64_t charged) override;
    // Tells the first of the files handed over, waiting for it, or runs the
    // first step held back.
    void retireFirst();
    // Tells the files at the front that are done, without waiting.
    void retireDone();
    // Drops everything handed and held back, untold, once the writers are
    // done with what they were sent.
    void dropHanded();

    // A file handed over, or a step held back behind the files before it.
    struct Handed {
        std::shared_ptr<HandedFile> file;
        uint64_t bytes = 0;
        uint64_t charged = 0;
        std::function<void()> step;
    };
    // Hands the writers the files not yet sent to them.
    void send();

    WriterPool* pool_ = nullptr;
    std::deque<Handed> handed_;
    // Files handed over and not yet sent to the writers: sent a few at a
    // time, a writer woken for each costs more than a small file.
    std::vector<std::shared_ptr<HandedFile>> unsent_;
    // Names handed over and not yet told, with how many times each: a name
    // made again waits for them, so that the later file is the one left.
    std::unordered_map<std::string, int> handedNames_;
    // Memory the files handed over hold.
    uint64_t handedBytes_ = 0;
    // The last fence handed over and not yet told.
    std::shared_ptr<HandedFile> lastFence_;
    // A step runs: what it holds back runs at once.
    bool retiring_ = false;

    PlacementRules rules_;
    bool keepExisting_ = false;
    bool nowhere_ = false;
    std::function<std::unique_ptr<WrittenBytes>()> showNowhere_;
    PictureMemory* pictureMemory_ = nullptr;
    std::function<void(const std::string&, uint64_t)> onWritten_;
    std::unordered_map<std::string, Unwritten> unwritten_;
    uint64_t filesWritten_ = 0;
    uint64_t bytesWritten_ = 0;
    uint64_t limit_;
    uint64_t used_ = 0;
    std::atomic<uint64_t>* sharedUsed_ = nullptr;
    std::string limitText_;
    // Blocks of files already closed, kept for the next files.
    std::vector<std::vector<uint8_t>> spares_;
    std::string lastFailure_;
    // Files made and not yet closed or failed; none may be left at the end.
    uint64_t openFiles_ = 0;
};

} // namespace RipUtil
