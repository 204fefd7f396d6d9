#pragma once

#include "files/System.h"

#include <optional>
#include <string>

namespace RipUtil {

// What a run asks of every name it puts a complete file at.
struct PlacementRules {
    // The run's input, which no output may ever replace.
    std::optional<System::FileIdentity> input;
    // A file is never written at its name itself: where no temporary file
    // can be made beside it, nothing is written.
    bool wholeFilesOnly = false;

    // True when `name` denotes the input file on disk (the same file, also
    // through a link or another spelling of its path).
    bool denotesInput(const std::string& name) const;
    // Why a complete file may not take `name`: it holds a folder ("Is a
    // directory"), a device, a FIFO or a socket ("Not a regular file"), or is
    // the input ("It is the input file"). Empty when it holds nothing, or a
    // file or a link other than the input.
    std::string refusalAt(const std::string& name) const;
};

// Where one output file goes, from its creation to its name: a file that no
// name shows, linked to its name once complete; a short temporary name beside
// the output, renamed over it; the name itself where neither can be made; a
// device the user named, written as it stands; or nowhere at all. Only system
// calls on names and the open file: how the bytes reach the file, and what
// the run counts of it, belong to OutputFile. Any thread may place a file, as
// long as one thread at a time handles it.
class FilePlacement {
public:
    // How the name came to be: made from the output base (a device, a FIFO
    // or a folder found there is never written), or given whole by the user,
    // who may name a device on purpose (/dev/null): that is written as it stands.
    enum class Naming { fromBase, whole };

    enum class Kind {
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

    // Nothing created yet: the name alone, for create to make a file for.
    // A placement that `keeps` what was written (the log) leaves a file
    // rewritten in place at its name also when closing it fails.
    FilePlacement(std::string name, bool keeps);
    // A file of no system at all (a run that writes nowhere).
    static FilePlacement nowhere(std::string name);

    FilePlacement(FilePlacement&& other) noexcept;
    // An open file this held goes first, as discard does.
    FilePlacement& operator=(FilePlacement&& other) noexcept;
    FilePlacement(const FilePlacement&) = delete;
    FilePlacement& operator=(const FilePlacement&) = delete;
    // An open file still at no name is removed, as discard does.
    ~FilePlacement();

    // Makes the file that takes the name once complete, or else one written
    // at the name itself; isOpen tells whether that worked, failure why not.
    void create(Naming naming, const PlacementRules& rules);

    bool isOpen() const { return kind_ == Kind::nowhere || file_.isOpen(); }
    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    // The open file the bytes go to (not open for a file placed nowhere).
    const System::File& file() const { return file_; }

    // Puts the complete file at its name and closes it; false when that
    // fails (the name holds the input, a device, a FIFO or a folder, or the
    // system refused), and then no name shows the file.
    bool place(const PlacementRules& rules);
    // Ends a failed or incomplete file: removes it while its name holds it,
    // and closes it.
    void discard();

    bool failed() const { return failed_; }
    // The first reason the file failed: the system's words, or the
    // placement's own ("Is a directory", "It is the input file",
    // "Interrupted", "no room for a temporary file"). Empty while none did.
    const std::string& failure() const { return failure_; }
    // A file held the name, and no temporary file could be made to replace it.
    bool replaceRefused() const { return replaceRefused_; }
    // Keeps the first reason the file failed.
    void fail(std::string reason);
    // The same in the system's words for the call that just failed.
    void failedCall();

private:
    // Links the unnamed file under a temporary name and renames that over
    // the name, which holds a file already.
    bool replaceWithUnnamed(const PlacementRules& rules);
    // Closes the file, as the placement ends; false when the system reports
    // a write that failed only now.
    bool closeFile();
    // Lets go of the temporary name the interrupt handler would remove.
    void releaseHeldName();

    std::string name_;
    // The temporary name the bytes go to, while there is one.
    std::string temporaryName_;
    // The place of the temporary name in the table the interrupt handler
    // removes names from (-1: none).
    int unfinishedSlot_ = -1;
    Kind kind_ = Kind::unnamed;
    bool keeps_ = false;
    bool failed_ = false;
    bool replaceRefused_ = false;
    std::string failure_;
    System::File file_;
};

// A fresh temporary name in the folder of `name`: ".tarnex-" and twelve
// characters, as short whatever the name (a name near the system's limit
// still gets one). Names of concurrent runs meet rarely; they are created
// exclusively and drawn again when taken.
std::string temporaryNameBeside(const std::string& name);

} // namespace RipUtil
