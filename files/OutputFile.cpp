#include "files/OutputFile.h"

#include "files/FilePath.h"
#include "files/Outputs.h"
#include "files/UnfinishedNames.h"
#include "files/Exceptions.h"

#include <algorithm>
#include <utility>

namespace RipUtil {

namespace {

// Pieces this large are not worth copying into a block.
constexpr size_t directSize = size_t{64} << 10;
// The most pieces of the source's window written by one gathering write.
constexpr size_t gatherLimit = 1000;
// Runs of the input this long are copied by the kernel from file to file.
constexpr int64_t kernelCopyFrom = int64_t{64} << 10;

} // namespace

OutputFile::OutputFile(Outputs& outputs, const std::string& name, Counting counting, Naming naming, bool keeps)
    : outputs_(&outputs), name_(name), counted_(counting == Counting::counted), keeps_(keeps)
{
    if (outputs.nowhere_) {
        placement_ = Placement::nowhere;
        opened_ = true;
        ++outputs.openFiles_;
        return;
    }
    // Keeping what exists is the one case that asks about the name before
    // the file is made: nothing is written there at all.
    if (outputs.keepExisting_ && System::statusOf(name, System::Links::own)) {
        outputs.noteUnwritten(name, {.kept = true, .atCreate = false, .reason = {}});
        return;
    }
    if (naming == Naming::whole) {
        const std::optional<System::FileStatus> found = System::statusOf(name, System::Links::follow);
        if (found && found->kind == System::FileKind::other) {
            placement_ = Placement::asItStands;
            file_ = System::openExisting(name);
            if (!file_.isOpen()) {
                failedCall();
            }
        }
    }
    if (placement_ != Placement::asItStands) {
        createBeside(outputs);
    }
    opened_ = file_.isOpen();
    if (opened_) {
        staged_ = outputs.takeBlock();
        ++outputs.openFiles_;
    } else {
        outputs.noteUnwritten(name, {.atCreate = true, .reason = failure_, .atReplace = replaceRefused_});
    }
}

void OutputFile::createBeside(Outputs& outputs)
{
    // The process is ending: a file begun now would outlive the handler
    // that removes the unfinished ones.
    if (UnfinishedNames::interrupted()) {
        fail("Interrupted");
        return;
    }
    // Nothing is looked up at the name until the file is complete: into an
    // empty folder that spares a status query per file.
    System::Created created = System::createUnnamed(folderOf(name_));
    if (created.file.isOpen()) {
        placement_ = Placement::unnamed;
        file_ = std::move(created.file);
        return;
    }
    // A file system without unnamed files: a temporary name, drawn again
    // while another run's file holds it.
    constexpr int draws = 16;
    for (int draw = 0; draw < draws; ++draw) {
        temporaryName_ = Outputs::temporaryName(name_);
        unfinishedSlot_ = UnfinishedNames::hold(temporaryName_);
        if (unfinishedSlot_ == UnfinishedNames::interruptedSlot) {
            unfinishedSlot_ = -1;
            temporaryName_.clear();
            fail("Interrupted");
            return;
        }
        created = System::createTemporary(temporaryName_);
        if (created.file.isOpen()) {
            placement_ = Placement::temporary;
            file_ = std::move(created.file);
            return;
        }
        UnfinishedNames::release(std::exchange(unfinishedSlot_, -1));
        if (!created.nameTaken) {
            break;
        }
    }
    temporaryName_.clear();
    if (outputs.wholeFilesOnly_) {
        // Read before any other call changes it.
        std::string reason = System::errorText();
        if (std::string refusal = outputs.refusalAt(name_); !refusal.empty()) {
            fail(std::move(refusal));
        } else if (System::statusOf(name_, System::Links::own)) {
            replaceRefused_ = true;
            fail("no room for a temporary file");
        } else {
            fail(std::move(reason));
        }
        return;
    }
    // No temporary file can be made (a folder that takes no new entry while
    // its files may be written): the file is written at its name.
    placement_ = Placement::inPlace;
    created = System::createNew(name_);
    if (created.file.isOpen()) {
        file_ = std::move(created.file);
        return;
    }
    if (!created.nameTaken) {
        failedCall();
        return;
    }
    if (std::string refusal = outputs.refusalAt(name_); !refusal.empty()) {
        fail(std::move(refusal));
        return;
    }
    file_ = System::openToRewrite(name_);
    if (!file_.isOpen()) {
        failedCall();
    }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : outputs_(other.outputs_), name_(std::move(other.name_)), temporaryName_(std::move(other.temporaryName_)),
      unfinishedSlot_(std::exchange(other.unfinishedSlot_, -1)), placement_(other.placement_),
      counted_(other.counted_), keeps_(other.keeps_), failed_(other.failed_),
      failure_(std::move(other.failure_)), charged_(other.charged_), bytes_(other.bytes_),
      replaceRefused_(other.replaceRefused_), opened_(std::exchange(other.opened_, false)), file_(std::move(other.file_)), staged_(std::move(other.staged_)),
      gathered_(std::move(other.gathered_))
{
}

OutputFile::~OutputFile()
{
    if (opened_ && keeps_) {
        close();
    } else if (opened_) {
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
    bytes_ += count;
    if (placement_ != Placement::nowhere) {
        append(static_cast<const uint8_t*>(bytes), count);
    }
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
    if (outputs_->charge(count)) {
        charged_ += count;
        return;
    }
    // Never a partial file: what this one holds so far goes with it.
    fail(outputs_->limitMessage());
    discard();
    throw DefaultException(FailureKind::outputLimit, outputs_->limitMessage());
}

void OutputFile::copyFrom(ByteSource& source, std::span<const InputRun> runs)
{
    for (const InputRun& run : runs) {
        if (!opened_) {
            return;
        }
        if (run.length > 0) {
            charge(static_cast<uint64_t>(run.length));
            bytes_ += static_cast<uint64_t>(run.length);
            if (placement_ != Placement::nowhere) {
                copyRun(source, run);
            }
        }
    }
    writeGathered();
}

void OutputFile::copyRun(ByteSource& source, InputRun run)
{
    int64_t done = 0;
    // A kernel copy costs a system call however short the run; short runs
    // (the media of most data chunks) are cheaper through the source's
    // window, which holds many of them at once.
    const System::File* from = source.file();
    if (from != nullptr && run.length >= kernelCopyFrom) {
        // Staged bytes come first in the file.
        flush();
        bool copying = true;
        while (copying && done < run.length && !failed_) {
            const System::Copied copied = System::copyRange(*from, static_cast<uint64_t>(run.offset + done), file_,
                                                            static_cast<uint64_t>(run.length - done));
            switch (copied.outcome) {
            case System::Copied::Outcome::copied:
                done += static_cast<int64_t>(copied.bytes);
                break;
            case System::Copied::Outcome::failed:
                failedCall();
                break;
            // The input ends early (it lost bytes), or the system cannot copy
            // between these files: the rest goes through memory below.
            case System::Copied::Outcome::sourceEnded:
            case System::Copied::Outcome::refused:
                copying = false;
                break;
            }
        }
    }
    while (done < run.length && !failed_) {
        const int64_t at = run.offset + done;
        if (at >= source.size()) {
            break;
        }
        const auto wanted = static_cast<int32_t>(std::min<int64_t>(run.length - done, source.size() - at));
        const int32_t piece = std::min(wanted, static_cast<int32_t>(blockSize));
        // Bytes gathered from the window must reach the file before it moves.
        if (!source.holds(static_cast<int32_t>(at), piece)) {
            writeGathered();
        }
        const std::span<const uint8_t> bytes = source.bytesAt(static_cast<int32_t>(at), piece);
        if (bytes.empty()) {
            break;
        }
        gather(bytes.data(), bytes.size());
        done += static_cast<int64_t>(bytes.size());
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
    if (!System::gathersWrites()) {
        append(bytes, count);
        return;
    }
    // The media of most data chunks are a few kilobytes each: written where
    // they lie in the window, a thousand at a time, they are copied once
    // instead of twice.
    gathered_.emplace_back(bytes, count);
    if (gathered_.size() >= gatherLimit) {
        writeGathered();
    }
}

void OutputFile::writeGathered()
{
    if (gathered_.empty()) {
        return;
    }
    if (!staged_.empty()) {
        gathered_.insert(gathered_.begin(), std::span<const uint8_t>(staged_));
    }
    if (!failed_ && !System::writeGathered(file_, gathered_)) {
        failedCall();
    }
    gathered_.clear();
    staged_.clear();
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
    if (!failed_ && !System::writeAll(file_, bytes, count)) {
        failedCall();
    }
}

void OutputFile::letGo()
{
    opened_ = false;
    --outputs_->openFiles_;
    outputs_->returnBlock(std::move(staged_));
}

bool OutputFile::release()
{
    letGo();
    return file_.close();
}

bool OutputFile::close()
{
    if (!opened_) {
        return false;
    }
    flush();
    // The log keeps what reached it: its lines are wanted most when the
    // disk is full.
    if (failed_ && !keeps_) {
        discard();
        outputs_->noteUnwritten(name_, {.reason = failure_});
        return false;
    }
    const bool failedBefore = failed_;
    const bool complete = place() && !failed_;
    UnfinishedNames::release(std::exchange(unfinishedSlot_, -1));
    if (!complete && !keeps_) {
        outputs_->giveBack(std::exchange(charged_, 0));
    }
    if (complete) {
        outputs_->noteWritten(name_, bytes_);
    } else {
        // A file that failed only as it was given its name could not be
        // created there (a folder or a pipe holds the name, or it is the input).
        outputs_->noteUnwritten(name_, {.atCreate = !failedBefore, .reason = failure_});
    }
    return complete;
}

bool OutputFile::place()
{
    switch (placement_) {
    case Placement::unnamed:
        switch (System::linkUnnamed(file_, name_)) {
        case System::Linked::done:
            // Some file systems report a failed write only when the file is
            // closed; the name, made moments ago, then goes again.
            if (!release()) {
                failedCall();
                System::remove(name_);
                return false;
            }
            return true;
        case System::Linked::nameTaken: {
            const bool replaced = replaceWithUnnamed();
            // Unnamed, a file that was not placed goes with its descriptor.
            if (opened_) {
                release();
            }
            return replaced;
        }
        case System::Linked::failed:
            failedCall();
            release();
            return false;
        }
        return false;
    case Placement::temporary: {
        // The name is looked at just before it is replaced: it may have
        // become a link to the input, or a FIFO, meanwhile.
        std::string refusal = outputs_->refusalAt(name_);
        bool placed = refusal.empty();
        if (placed) {
            letGo();
            placed = System::placeTemporary(std::move(file_), temporaryName_, name_);
            if (!placed) {
                failedCall();
            }
        } else {
            fail(std::move(refusal));
            release();
        }
        if (!placed) {
            System::remove(temporaryName_);
        }
        return placed;
    }
    case Placement::nowhere:
        letGo();
        return true;
    case Placement::inPlace:
    case Placement::asItStands:
        break;
    }
    if (!release()) {
        failedCall();
        // Closed, so there is no file left to ask which one it was: a name
        // made or rewritten by this run moments ago holds this run's file
        // unless another run replaced it since; an incomplete file left
        // behind is the worse of the two risks.
        if (placement_ == Placement::inPlace && !keeps_) {
            System::remove(name_);
        }
        return false;
    }
    return true;
}

bool OutputFile::replaceWithUnnamed()
{
    if (std::string refusal = outputs_->refusalAt(name_); !refusal.empty()) {
        fail(std::move(refusal));
        return false;
    }
    // The complete file gets a temporary name of its own, which then
    // replaces the name in one step: the name never shows less than a whole file.
    constexpr int draws = 16;
    for (int draw = 0; draw < draws; ++draw) {
        temporaryName_ = Outputs::temporaryName(name_);
        unfinishedSlot_ = UnfinishedNames::hold(temporaryName_);
        if (unfinishedSlot_ == UnfinishedNames::interruptedSlot) {
            unfinishedSlot_ = -1;
            fail("Interrupted");
            return false;
        }
        const System::Linked linked = System::linkUnnamed(file_, temporaryName_);
        if (linked == System::Linked::done) {
            if (release() && System::rename(temporaryName_, name_)) {
                return true;
            }
            failedCall();
            System::remove(temporaryName_);
            return false;
        }
        if (linked != System::Linked::nameTaken) {
            failedCall();
        }
        UnfinishedNames::release(std::exchange(unfinishedSlot_, -1));
        if (linked != System::Linked::nameTaken) {
            return false;
        }
    }
    return false;
}

void OutputFile::fail(std::string reason)
{
    failed_ = true;
    if (failure_.empty()) {
        failure_ = std::move(reason);
        outputs_->lastFailure_ = failure_;
    }
}

void OutputFile::failedCall()
{
    fail(System::errorText());
}

void OutputFile::discard()
{
    gathered_.clear();
    failed_ = true;
    if (!opened_) {
        return;
    }
    outputs_->giveBack(std::exchange(charged_, 0));
    // Another run may have put its own file at the name meanwhile: only this
    // run's file is removed. Asked only now, while the file is open: a file
    // that completes never needs to be told apart.
    switch (placement_) {
    case Placement::unnamed:
        break;
    case Placement::temporary:
        System::removeIfHolds(temporaryName_, file_);
        break;
    case Placement::inPlace:
        System::removeIfHolds(name_, file_);
        break;
    case Placement::asItStands:
    case Placement::nowhere:
        break;
    }
    release();
    UnfinishedNames::release(std::exchange(unfinishedSlot_, -1));
}

} // namespace RipUtil
