#include "files/FilePlacement.h"

#include "files/FilePath.h"
#include "files/UnfinishedNames.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace RipUtil {

namespace {

// Temporary names drawn for one file before it counts as unwritable: another
// run's file may hold a drawn name, rarely twice.
constexpr int draws = 16;

} // namespace

bool PlacementRules::denotesInput(const std::string& name) const
{
    // Identities, not texts: on Windows one file has many spellings (letter
    // case, short names, either slash, ".\\").
    if (!input) {
        return false;
    }
    const std::optional<System::FileStatus> named = System::statusOf(name, System::Links::follow);
    return named && named->identity == *input;
}

std::string PlacementRules::refusalAt(const std::string& name) const
{
    const std::optional<System::FileStatus> found = System::statusOf(name, System::Links::own);
    if (!found) {
        return {};
    }
    if (found->kind == System::FileKind::folder) {
        return "Is a directory";
    }
    if (found->kind == System::FileKind::other) {
        return "Not a regular file";
    }
    return denotesInput(name) ? "It is the input file" : std::string();
}

std::string temporaryNameBeside(const std::string& name)
{
    // The process, so that a later run can tell a name left behind from one
    // still being written, and a mix of a count and the clock: another run of
    // this process rarely draws the same.
    static std::atomic<uint64_t> drawn{0};
    uint64_t mixed = drawn.fetch_add(1) ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 20;
    mixed = (mixed ^ mixed >> 30) * 0xBF58476D1CE4E5B9U;
    mixed = (mixed ^ mixed >> 27) * 0x94D049BB133111EBU;
    mixed ^= mixed >> 31;
    return folderOf(name) + UnfinishedNames::temporaryNameOf(System::processId(), mixed);
}

FilePlacement::FilePlacement(std::string name, bool keeps) : name_(std::move(name)), keeps_(keeps) {}

FilePlacement FilePlacement::nowhere(std::string name)
{
    FilePlacement placement(std::move(name), false);
    placement.kind_ = Kind::nowhere;
    return placement;
}

FilePlacement::FilePlacement(FilePlacement&& other) noexcept
    : name_(std::move(other.name_)), temporaryName_(std::move(other.temporaryName_)),
      unfinishedSlot_(std::exchange(other.unfinishedSlot_, -1)), kind_(other.kind_), keeps_(other.keeps_),
      failed_(other.failed_), replaceRefused_(other.replaceRefused_), failure_(std::move(other.failure_)),
      file_(std::move(other.file_))
{
}

FilePlacement& FilePlacement::operator=(FilePlacement&& other) noexcept
{
    if (this != &other) {
        if (file_.isOpen() || unfinishedSlot_ >= 0) {
            discard();
        }
        name_ = std::move(other.name_);
        temporaryName_ = std::move(other.temporaryName_);
        unfinishedSlot_ = std::exchange(other.unfinishedSlot_, -1);
        kind_ = other.kind_;
        keeps_ = other.keeps_;
        failed_ = other.failed_;
        replaceRefused_ = other.replaceRefused_;
        failure_ = std::move(other.failure_);
        file_ = std::move(other.file_);
    }
    return *this;
}

FilePlacement::~FilePlacement()
{
    if (file_.isOpen() || unfinishedSlot_ >= 0) {
        discard();
    }
}

void FilePlacement::create(Naming naming, const PlacementRules& rules)
{
    if (naming == Naming::whole) {
        const std::optional<System::FileStatus> found = System::statusOf(name_, System::Links::follow);
        if (found && found->kind == System::FileKind::other) {
            kind_ = Kind::asItStands;
            file_ = System::openExisting(name_);
            if (!file_.isOpen()) {
                failedCall();
            }
            return;
        }
    }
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
        kind_ = Kind::unnamed;
        file_ = std::move(created.file);
        return;
    }
    // A file system without unnamed files: a temporary name, drawn again
    // while another run's file holds it.
    for (int draw = 0; draw < draws; ++draw) {
        temporaryName_ = temporaryNameBeside(name_);
        unfinishedSlot_ = UnfinishedNames::hold(temporaryName_);
        if (unfinishedSlot_ == UnfinishedNames::interruptedSlot) {
            unfinishedSlot_ = -1;
            temporaryName_.clear();
            fail("Interrupted");
            return;
        }
        created = System::createTemporary(temporaryName_);
        if (created.file.isOpen()) {
            kind_ = Kind::temporary;
            file_ = std::move(created.file);
            return;
        }
        releaseHeldName();
        if (!created.nameTaken) {
            break;
        }
    }
    temporaryName_.clear();
    if (rules.wholeFilesOnly) {
        // Read before any other call changes it.
        std::string reason = System::errorText();
        if (std::string refusal = rules.refusalAt(name_); !refusal.empty()) {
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
    kind_ = Kind::inPlace;
    created = System::createNew(name_);
    if (created.file.isOpen()) {
        file_ = std::move(created.file);
        return;
    }
    if (!created.nameTaken) {
        failedCall();
        return;
    }
    if (std::string refusal = rules.refusalAt(name_); !refusal.empty()) {
        fail(std::move(refusal));
        return;
    }
    file_ = System::openToRewrite(name_);
    if (!file_.isOpen()) {
        failedCall();
    }
}

bool FilePlacement::closeFile()
{
    return file_.close();
}

void FilePlacement::releaseHeldName()
{
    UnfinishedNames::release(std::exchange(unfinishedSlot_, -1));
}

bool FilePlacement::place(const PlacementRules& rules)
{
    bool placed = false;
    switch (kind_) {
    case Kind::unnamed:
        switch (System::linkUnnamed(file_, name_)) {
        case System::Linked::done:
            // Some file systems report a failed write only when the file is
            // closed; the name, made moments ago, then goes again.
            placed = closeFile();
            if (!placed) {
                failedCall();
                System::remove(name_);
            }
            break;
        case System::Linked::nameTaken:
            placed = replaceWithUnnamed(rules);
            // Unnamed, a file that was not placed goes with its descriptor.
            closeFile();
            break;
        case System::Linked::failed:
            failedCall();
            closeFile();
            break;
        }
        break;
    case Kind::temporary: {
        // The name is looked at just before it is replaced: it may have
        // become a link to the input, or a FIFO, meanwhile.
        std::string refusal = rules.refusalAt(name_);
        placed = refusal.empty();
        if (placed) {
            placed = System::placeTemporary(std::move(file_), temporaryName_, name_);
            if (!placed) {
                failedCall();
            }
        } else {
            fail(std::move(refusal));
            closeFile();
        }
        if (!placed) {
            System::remove(temporaryName_);
        }
        break;
    }
    case Kind::nowhere:
        placed = true;
        break;
    case Kind::inPlace:
    case Kind::asItStands:
        placed = closeFile();
        if (!placed) {
            failedCall();
            // Closed, so there is no file left to ask which one it was: a name
            // made or rewritten by this run moments ago holds this run's file
            // unless another run replaced it since; an incomplete file left
            // behind is the worse of the two risks.
            if (kind_ == Kind::inPlace && !keeps_) {
                System::remove(name_);
            }
        }
        break;
    }
    releaseHeldName();
    return placed;
}

bool FilePlacement::replaceWithUnnamed(const PlacementRules& rules)
{
    if (std::string refusal = rules.refusalAt(name_); !refusal.empty()) {
        fail(std::move(refusal));
        return false;
    }
    // The complete file gets a temporary name of its own, which then
    // replaces the name in one step: the name never shows less than a whole file.
    for (int draw = 0; draw < draws; ++draw) {
        temporaryName_ = temporaryNameBeside(name_);
        unfinishedSlot_ = UnfinishedNames::hold(temporaryName_);
        if (unfinishedSlot_ == UnfinishedNames::interruptedSlot) {
            unfinishedSlot_ = -1;
            fail("Interrupted");
            return false;
        }
        const System::Linked linked = System::linkUnnamed(file_, temporaryName_);
        if (linked == System::Linked::done) {
            if (closeFile() && System::rename(temporaryName_, name_)) {
                return true;
            }
            failedCall();
            System::remove(temporaryName_);
            return false;
        }
        if (linked != System::Linked::nameTaken) {
            failedCall();
        }
        releaseHeldName();
        if (linked != System::Linked::nameTaken) {
            return false;
        }
    }
    return false;
}

void FilePlacement::fail(std::string reason)
{
    failed_ = true;
    if (failure_.empty()) {
        failure_ = std::move(reason);
    }
}

void FilePlacement::failedCall()
{
    fail(System::errorText());
}

void FilePlacement::discard()
{
    failed_ = true;
    if (file_.isOpen()) {
        // Another run may have put its own file at the name meanwhile: only
        // this run's file is removed. Asked only now, while the file is open:
        // a file that completes never needs to be told apart.
        switch (kind_) {
        case Kind::temporary:
            System::removeIfHolds(temporaryName_, file_);
            break;
        case Kind::inPlace:
            System::removeIfHolds(name_, file_);
            break;
        case Kind::unnamed:
        case Kind::asItStands:
        case Kind::nowhere:
            break;
        }
        closeFile();
    }
    releaseHeldName();
}

} // namespace RipUtil
