#include "files/OutputFile.h"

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
// The most pieces a file for the writer threads gathers; past them it is
// written here (a sound of thousands of tiny chunks).
constexpr size_t mostHandedPieces = 16384;

} // namespace

OutputFile::OutputFile(OutputLedger& ledger, FilePlacement placement, Counting counting, bool keeps)
    : ledger_(&ledger), placement_(std::move(placement)), counted_(counting == Counting::counted), keeps_(keeps)
{
    opened_ = placement_.isOpen();
    if (opened_) {
        staged_ = ledger.fileOpened();
    } else {
        tellFailure();
    }
}

OutputFile::OutputFile(OutputLedger& ledger, std::shared_ptr<HandedFile> handed)
    : ledger_(&ledger), placement_(std::string(), false), handed_(std::move(handed))
{
    opened_ = true;
    staged_ = ledger.fileOpened();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : ledger_(other.ledger_), placement_(std::move(other.placement_)), counted_(other.counted_),
      keeps_(other.keeps_), failureTold_(other.failureTold_), charged_(other.charged_), bytes_(other.bytes_),
      opened_(std::exchange(other.opened_, false)), staged_(std::move(other.staged_)),
      gathered_(std::move(other.gathered_)), handed_(std::move(other.handed_)), source_(other.source_),
      seen_(std::move(other.seen_))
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
    if (!opened_ || count == 0 || !charge(count)) {
        return;
    }
    bytes_ += count;
    if (handed_) {
        hold(static_cast<const uint8_t*>(bytes), count);
    } else if (!writesNowhere() || seen_) {
        append(static_cast<const uint8_t*>(bytes), count);
    }
}

void OutputFile::hold(const uint8_t* bytes, size_t count)
{
    if (staged_.size() + count > blockSize || handed_->pieces.size() >= mostHandedPieces) {
        writeHere();
        if (opened_) {
            append(bytes, count);
        }
        return;
    }
    std::vector<HandedFile::Piece>& pieces = handed_->pieces;
    if (!pieces.empty() && !pieces.back().fromInput) {
        pieces.back().length += count;
    } else {
        pieces.push_back({.fromInput = false, .offset = staged_.size(), .length = count});
    }
    staged_.insert(staged_.end(), bytes, bytes + count);
}

void OutputFile::writeHere()
{
    const std::shared_ptr<HandedFile> handed = std::move(handed_);
    // The files handed before are done first: this one is created, as it
    // would have been, after them.
    ledger_->settle();
    placement_ = std::move(handed->placement);
    placement_.create(Naming::fromBase, ledger_->placementRules());
    if (!placement_.isOpen()) {
        ledger_->noteUnwritten(placement_.name(), {.atCreate = true,
                                                   .reason = placement_.failure(),
                                                   .atReplace = placement_.replaceRefused()});
        tellFailure();
        ledger_->giveBack(std::exchange(charged_, 0));
        letGo();
        return;
    }
    const std::vector<uint8_t> held(staged_.begin(), staged_.end());
    staged_.clear();
    for (const HandedFile::Piece& piece : handed->pieces) {
        if (!piece.fromInput) {
            append(held.data() + piece.offset, static_cast<size_t>(piece.length));
        } else {
            copyRun(*source_, {static_cast<int64_t>(piece.offset), static_cast<int64_t>(piece.length)});
        }
    }
    writeGathered();
}

void OutputFile::append(const uint8_t* bytes, size_t count)
{
    if (seen_) {
        seen_->add({bytes, count});
        return;
    }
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

bool OutputFile::charge(uint64_t count)
{
    if (!counted_) {
        return true;
    }
    if (ledger_->charge(count)) {
        charged_ += count;
        return true;
    }
    // As if the files handed over before had been written one after
    // another: those that failed give their bytes back.
    ledger_->settle();
    if (ledger_->charge(count)) {
        charged_ += count;
        return true;
    }
    if (handed_) {
        // And one that cannot be created takes none.
        writeHere();
        if (!opened_) {
            return false;
        }
        if (ledger_->charge(count)) {
            charged_ += count;
            return true;
        }
    }
    // Never a partial file: what this one holds so far goes with it.
    fail(ledger_->limitMessage());
    discard();
    throw DefaultException(FailureKind::outputLimit, ledger_->limitMessage());
}

void OutputFile::copyFrom(ByteSource& source, std::span<const InputRun> runs)
{
    for (const InputRun& run : runs) {
        if (!opened_) {
            return;
        }
        if (run.length > 0 && charge(static_cast<uint64_t>(run.length))) {
            bytes_ += static_cast<uint64_t>(run.length);
            if (handed_ && source.file() != nullptr && handed_->pieces.size() < mostHandedPieces) {
                handed_->input = source.file();
                source_ = &source;
                handed_->pieces.push_back({.fromInput = true,
                                           .offset = static_cast<uint64_t>(run.offset),
                                           .length = static_cast<uint64_t>(run.length)});
            } else if (handed_) {
                source_ = &source;
                writeHere();
                if (opened_) {
                    copyRun(source, run);
                }
            } else if (!writesNowhere() || seen_) {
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
    if (from != nullptr && run.length >= kernelCopyFrom && !seen_) {
        // Staged bytes come first in the file.
        flush();
        bool copying = true;
        while (copying && done < run.length && !placement_.failed()) {
            const System::Copied copied = System::copyRange(*from, static_cast<uint64_t>(run.offset + done), placement_.file(),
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
    while (done < run.length && !placement_.failed()) {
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
    while (done < run.length && !placement_.failed()) {
        const auto piece = static_cast<size_t>(std::min<int64_t>(run.length - done, sizeof zeros));
        append(zeros, piece);
        done += static_cast<int64_t>(piece);
    }
}

void OutputFile::gather(const uint8_t* bytes, size_t count)
{
    if (!System::gathersWrites() || seen_) {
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
    if (!placement_.failed() && !System::writeGathered(placement_.file(), gathered_)) {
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
    if (!placement_.failed() && !System::writeAll(placement_.file(), bytes, count)) {
        failedCall();
    }
}

void OutputFile::letGo()
{
    opened_ = false;
    ledger_->fileClosed(std::move(staged_));
}

bool OutputFile::close()
{
    if (!opened_) {
        return false;
    }
    if (handed_) {
        // A large block goes with the file; a small file's bytes are copied
        // out, and the block serves the next file.
        constexpr size_t movedFrom = size_t{256} << 10;
        if (staged_.size() >= movedFrom) {
            handed_->held = std::move(staged_);
            staged_.clear();
        } else {
            handed_->held.assign(staged_.begin(), staged_.end());
        }
        letGo();
        ledger_->hand(std::move(handed_), bytes_, std::exchange(charged_, 0));
        return true;
    }
    flush();
    // The log keeps what reached it: its lines are wanted most when the
    // disk is full.
    if (placement_.failed() && !keeps_) {
        discard();
        ledger_->noteUnwritten(placement_.name(), {.reason = failure()});
        return false;
    }
    const bool failedBefore = placement_.failed();
    letGo();
    const bool complete = placement_.place(ledger_->placementRules()) && !placement_.failed();
    tellFailure();
    if (!complete && !keeps_) {
        ledger_->giveBack(std::exchange(charged_, 0));
    }
    if (complete) {
        ledger_->noteWritten(placement_.name(), bytes_);
        if (seen_) {
            std::exchange(seen_, nullptr)->completed(placement_.name());
        }
    } else {
        // A file that failed only as it was given its name could not be
        // created there (a folder or a pipe holds the name, or it is the input).
        ledger_->noteUnwritten(placement_.name(), {.atCreate = !failedBefore, .reason = failure()});
    }
    return complete;
}

void OutputFile::fail(std::string reason)
{
    placement_.fail(std::move(reason));
    tellFailure();
}

void OutputFile::failedCall()
{
    fail(System::errorText());
}

void OutputFile::tellFailure()
{
    if (!failureTold_ && placement_.failed() && !placement_.failure().empty()) {
        failureTold_ = true;
        ledger_->fileFailed(placement_.failure());
    }
}

void OutputFile::discard()
{
    gathered_.clear();
    if (!opened_) {
        return;
    }
    ledger_->giveBack(std::exchange(charged_, 0));
    // A file for the writer threads was never created.
    handed_.reset();
    placement_.discard();
    letGo();
}

} // namespace RipUtil
