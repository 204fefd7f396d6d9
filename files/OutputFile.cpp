#include "files/OutputFile.h"

#include "files/Outputs.h"
#include "frame/Exceptions.h"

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

OutputFile::OutputFile(Outputs& outputs, const std::string& name, Counting counting)
    : outputs_(&outputs), name_(name), writtenName_(name), counted_(counting == Counting::counted)
{
    // A file that had to be created cannot be the input, nor anyone else's:
    // only a name that exists already is looked at, and it is then replaced
    // by a complete file. Into an empty folder that spares a status query
    // and a rename per file.
    System::Created created = System::createNew(name);
    if (created.nameTaken && !outputs.denotesInput(name)) {
        const std::optional<System::FileStatus> found = System::statusOf(name, System::Links::own);
        if (found && (found->kind == System::FileKind::other || found->kind == System::FileKind::folder)) {
            // A device or a pipe is written as it stands: nothing replaces
            // it, and nothing removes it. (A folder cannot be opened so.)
            removable_ = false;
            created.file = System::openExisting(name);
        } else {
            replacing_ = true;
            do {
                writtenName_ = outputs.temporaryName(name);
                created = System::createNew(writtenName_);
            } while (created.nameTaken);
        }
    }
    if (created.device) {
        removable_ = false;
    }
    file_ = std::move(created.file);
    opened_ = file_.isOpen();
    if (opened_) {
        staged_ = outputs.takeBlock();
        ++outputs.openFiles_;
    }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : outputs_(other.outputs_), name_(std::move(other.name_)), writtenName_(std::move(other.writtenName_)),
      replacing_(other.replacing_), removable_(other.removable_), counted_(other.counted_), failed_(other.failed_),
      opened_(std::exchange(other.opened_, false)), file_(std::move(other.file_)), staged_(std::move(other.staged_)),
      gathered_(std::move(other.gathered_))
{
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
    if (!counted_ || outputs_->charge(count)) {
        return;
    }
    // Never a partial file: what this one holds so far goes with it.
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
            copyRun(source, run);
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
                failed_ = true;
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
    failed_ = failed_ || !System::writeGathered(file_, gathered_);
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
    failed_ = failed_ || !System::writeAll(file_, bytes, count);
}

bool OutputFile::release()
{
    opened_ = false;
    --outputs_->openFiles_;
    outputs_->returnBlock(std::move(staged_));
    return file_.close();
}

bool OutputFile::close()
{
    if (!opened_) {
        return false;
    }
    flush();
    if (failed_) {
        discard();
        return false;
    }
    // Some file systems report a failed write only when the file is closed.
    const bool kept = System::keep(file_);
    bool complete = release() && kept;
    // The name is looked at once more just before it is replaced: it may
    // have become a link to the input meanwhile.
    if (complete && replacing_) {
        complete = !outputs_->denotesInput(name_) && System::rename(writtenName_, name_);
    }
    if (!complete) {
        failed_ = true;
        // Closed, so there is no file left to ask which one it was: a
        // temporary name, which no other process makes, or a name that was
        // free and that the system failed only as it closed the file. Made
        // exclusively by this run moments ago, it holds this run's file
        // unless another run replaced it since; an incomplete file left
        // behind is the worse of the two risks.
        if (removable_) {
            System::remove(writtenName_);
        }
    }
    return complete;
}

void OutputFile::discard()
{
    gathered_.clear();
    failed_ = true;
    if (!opened_) {
        return;
    }
    // Another run may have put its own file at the name meanwhile: only this
    // run's file is removed. Asked only now, while the file is open: a file
    // that completes never needs to be told apart.
    if (removable_) {
        System::removeIfHolds(writtenName_, file_);
    }
    release();
}

} // namespace RipUtil
