#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

// Every call the program makes to the operating system, and nothing else: one
// implementation per system (SystemPosix.cpp, SystemWindows.cpp), of which the
// build takes one. What to do with the answers (when to replace a name, when a
// file is complete, what to stage in memory) belongs to the callers. Names are
// UTF-8 text, as everywhere in the program. Calls the system interrupts are
// repeated here, never seen by callers.
namespace RipUtil::System {

// An open file of the system: a descriptor, or a handle on Windows. It is
// owned: closed at its end, unless closed before.
class File {
public:
    File() = default;
    explicit File(intptr_t native) : native_(native) {}
    ~File() { close(); }
    File(File&& other) noexcept : native_(std::exchange(other.native_, closedValue)) {}
    File& operator=(File&& other) noexcept
    {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, closedValue);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return native_ != closedValue; }
    // The descriptor or handle, for the implementation files.
    intptr_t native() const { return native_; }

    // Closes the file. False when the system reports a failure: some file
    // systems tell of a write that failed only now. Closed either way.
    bool close();

private:
    // No descriptor is -1, and no Windows handle is INVALID_HANDLE_VALUE, -1 too.
    static constexpr intptr_t closedValue = -1;
    intptr_t native_ = closedValue;
};

// Which file a name denotes on disk, independent of how the name is spelt
// (links, letter case where the file system ignores it, short names, "." and
// "..", either slash on Windows).
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class FileKind {
    regular,
    // A symbolic link, looked at itself.
    link,
    folder,
    // A device, a pipe, a FIFO, a socket.
    other,
};

struct FileStatus {
    FileIdentity identity;
    FileKind kind = FileKind::regular;
};

// How a name that is a symbolic link is looked at.
enum class Links {
    // The file it leads to.
    follow,
    // The link itself.
    own,
};

// The one way the program reads a file's identity: what `name` holds, looked
// at as `links` says (removeIfHolds compares it with its open file's). Nothing
// when nothing can be looked at there.
std::optional<FileStatus> statusOf(const std::string& name, Links links);

// --- The input ---

// How the bytes of an opened input can be had.
enum class InputKind {
    // At any offset, as often as needed.
    regular,
    // Once, in order: a pipe, a FIFO, a device.
    stream,
};

struct OpenedInput {
    File file;
    InputKind kind = InputKind::regular;
    // The length of a regular file when it was opened; 0 for a stream.
    uint64_t size = 0;
};

// Opens `name` for reading. On Windows others may go on reading and writing
// the file, but nobody may delete or rename it while it is open, so no
// output can take its place. Nothing when the name cannot be opened, or is a
// folder.
std::optional<OpenedInput> openInput(const std::string& name);

// Copies up to `count` bytes from `offset` of a regular file to `into` and
// returns how many: fewer only where the file ends, or can no longer be read
// (a failure counts as the end).
size_t readAt(const File& file, uint64_t offset, uint8_t* into, size_t count);

// The next bytes of a stream, at most `count` of them: how many were put at
// `into` (0 at its end), or nothing when the stream fails.
std::optional<size_t> readNext(const File& file, uint8_t* into, size_t count);

// Creates a file without a name for reading and writing, among the system's
// temporary files, for bytes of a stream too many to keep in memory. Not
// open when the system makes none.
File createScratch();

// --- Output files ---

struct Created {
    // Open for writing, or not open when nothing was created.
    File file;
    // Nothing was created because the name holds something already (a file,
    // a folder, a link, also one that leads nowhere).
    bool nameTaken = false;
    // What was opened is a device, not a file: a name that is a device
    // whole (NUL, CON on Windows) opens it, whatever the folder holds.
    bool device = false;
    // Nothing was created because the system or the file system has no such
    // files (createUnnamed): another way may still work.
    bool unsupported = false;
};

// Creates a file for writing in `folder` (empty: the current folder) that no
// name shows: the system removes it when it is closed, or when the process
// ends however it ends (killed, the power lost), unless linkUnnamed gives it
// a name first. On Linux a file opened with O_TMPFILE; `unsupported` where
// the kernel or the file system has none (and always on Windows, which
// makes such files through createTemporary instead).
Created createUnnamed(const std::string& folder);

enum class Linked {
    done,
    // The name holds something already; nothing changed.
    nameTaken,
    failed,
};

// Gives the file made by createUnnamed, still open, the free name `name`.
Linked linkUnnamed(const File& file, const std::string& name);

// Creates the temporary name `name` exclusively for writing a file that
// placeTemporary renames into place once complete. On Windows the file is to
// delete itself should the process end before it is placed (its delete
// disposition set); elsewhere the name is removed by the interrupt handler
// (removeOnInterrupt) or stays behind a killed process.
Created createTemporary(const std::string& name);

// Closes `file`, created by createTemporary as `from`, and gives it the name
// `to` in one step, replacing whatever `to` holds (a link there is itself
// replaced). False when closing or renaming fails; `from` then still names
// the file, unless the system removed it. On Windows the rename is to be made
// through the open file with POSIX semantics (so a file held open by another
// program at `to` is replaced too), and the delete disposition cleared.
bool placeTemporary(File&& file, const std::string& from, const std::string& to);

// Opens the regular file `name` holds for rewriting it from its start,
// without creating anything, following a link or waiting: for an output that
// no temporary file can be made for. Not open when `name` holds anything
// else or cannot be opened so.
File openToRewrite(const std::string& name);

// Creates `name` as a new, empty file for writing, exclusively: whatever the
// name holds already is never opened, followed or changed.
Created createNew(const std::string& name);

// Opens what `name` holds for writing as it stands, without creating
// anything: a device or a pipe that the user named as the output. Never
// waits: a FIFO that nobody reads is not opened. Not open when that fails.
File openExisting(const std::string& name);

// Writes `count` bytes at the end of what was written; false when the system
// takes fewer of them.
bool writeAll(const File& file, const uint8_t* bytes, size_t count);

// True when the system writes many pieces of memory in one call (writeGathered);
// elsewhere pieces are better joined in memory first.
bool gathersWrites();

// Writes the pieces in order, in as few calls as the system allows; false
// when the system takes fewer bytes than they hold.
bool writeGathered(const File& file, std::span<const std::span<const uint8_t>> pieces);

struct Copied {
    enum class Outcome {
        // All bytes asked for, or some of them: ask again for the rest.
        copied,
        // The source ends before the offset asked for.
        sourceEnded,
        // The system cannot copy between these two files (another file
        // system, an older kernel, no such call): copy through memory.
        refused,
        // The destination cannot be written.
        failed,
    };
    Outcome outcome = Outcome::refused;
    uint64_t bytes = 0;
};

// Copies up to `count` bytes from `offset` of the regular file `from` to the
// end of what was written to `to`, file to file in the kernel, without
// bringing them through the process.
Copied copyRange(const File& from, uint64_t offset, const File& to, uint64_t count);

// Gives the file at `from` the name `to` in one step, replacing whatever `to`
// holds: a link there is itself replaced, never the file it leads to.
bool rename(const std::string& from, const std::string& to);

// Removes `name` when it still holds `file`, open for writing (another
// process may have put a file of its own there meanwhile; that one stays).
// Nothing is said of a name that cannot be removed.
void removeIfHolds(const std::string& name, const File& file);

// Removes `name`, whatever it holds; nothing is said when it cannot be.
void remove(const std::string& name);

// The system's own words for why the last call above failed ("Permission
// denied", "No space left on device"), read before any other call is made.
std::string errorText();

// --- The process ---

// Has the process, when it is interrupted (SIGINT, SIGTERM, SIGHUP; on
// Windows a console's Ctrl+C, Ctrl+Break or close), first call
// `removeUnfinished`, then end as the signal would have ended it (on POSIX
// with status 128 + its number). `removeUnfinished` runs inside the handler:
// it may only make calls safe there (removeNow). Installed once per process,
// whatever the number of calls; a signal the process was started ignoring
// stays ignored.
void removeOnInterrupt(void (*removeUnfinished)());

// Removes `name` from inside an interrupt handler: no memory is allocated
// and nothing is locked.
void removeNow(const char* name);

// A number no other running process has.
uint64_t processId();

// True when the process `id` (a processId) may still be running: it exists,
// or the system does not tell.
bool processRunning(uint64_t id);

// A console or a reader that goes away (a pager quit, "| head") must not end
// the process: writes to it fail instead, and the run goes on.
void ignoreClosedOutput();

// Makes standard output and standard error carry the program's bytes
// unchanged: on Windows no carriage return is put before each line feed, and
// a console window shows UTF-8 as characters. Returns what restoreConsole
// needs to put the console back as it was (0 when nothing needs it). On
// Windows Ctrl+C, Ctrl+Break and the console's closing then end the process
// at once with status 130, 149 and 129, the console put back first, and the
// temporary files not yet placed (see createTemporary) go.
unsigned prepareConsole();
void restoreConsole(unsigned previous);

// True where paths follow the DOS rules: a backslash separates folders as
// "/" does, and "C:name" is a name in drive C's current folder.
bool dosPaths();

// The name under which the program's standard input opens as a file, or
// nothing where there is none.
std::string standardInputName();

// Which of the standard streams a query is about.
enum class StandardStream { output, error };
// True when the stream is a terminal (a console window), not a pipe or a file.
bool isTerminal(StandardStream stream);

// Sets the memory allocator for a program that grows its records in many
// large steps: freed memory is reused, not handed back to the system and
// faulted in again page by page.
void tuneAllocator();

// Hands memory freed by the program back to the system, where the allocator
// keeps it for reuse (tuneAllocator): after a large picture, so that what the
// pictures of a run hold together bounds what the process holds.
void returnFreedMemory();

// The processors the process may run on (at least 1).
unsigned processorCount();

// True where output files are made without a name (createUnnamed) and
// named once complete: there writer threads make many small files faster
// than one thread. Windows makes each through a temporary name and a rename.
bool namesFilesWhenComplete();

// The size of a page of memory, or 0 when the system does not tell.
size_t pageSize();

// Asks the system to give the whole pages [start, start + bytes) (aligned to
// pageSize) their memory now, in one call, rather than one fault per page as
// they are first written. Nothing happens where the system cannot do it.
void populatePages(void* start, size_t bytes);

// --- Folders and the rules of names ---

enum class FolderMade {
    made,
    // A folder (or a link to one) is there already.
    there,
    // errorText tells why; something other than a folder at the name reads
    // as "Not a directory" (or the system's words for it).
    failed,
};

// Makes the one folder `name`, its parent being there already.
FolderMade makeFolder(const std::string& name);

// Removes the empty folder `name`; nothing is said when it cannot be.
void removeFolder(const std::string& name);

// The form in which the file system tells names apart: two names that give
// the same text here name one file. `name` itself on POSIX; on Windows,
// whose file systems ignore letter case, its upper-case form.
std::string comparedName(const std::string& name);

// True where the shells hand "*" and "?" to the program as typed (cmd and
// PowerShell on Windows), so that the commands expand them themselves.
bool expandsPatterns();

// The separator the system's own paths are written with: "\\" on Windows.
char folderSeparator();

} // namespace RipUtil::System
