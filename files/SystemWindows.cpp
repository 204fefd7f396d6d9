// The system calls of Windows. Every name goes to the system in UTF-16, never
// through the ANSI code page, which cannot hold most names.
#include "files/FilePath.h"
#include "files/System.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>

namespace RipUtil {

std::filesystem::path filePath(const std::string& name)
{
    const std::u16string wide = utf16FromUtf8(name);
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

std::string pathText(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

namespace System {

namespace {

HANDLE handleOf(const File& file)
{
    return reinterpret_cast<HANDLE>(file.native());
}

File fileOf(HANDLE handle)
{
    return File(reinterpret_cast<intptr_t>(handle));
}

std::wstring wideOf(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The current folder of `drive`, or the process's own for 0.
std::u16string currentFolder(char16_t drive)
{
    const wchar_t asked[] = {static_cast<wchar_t>(drive), L':', L'\0'};
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const auto room = static_cast<DWORD>(folder.size());
        const DWORD length = drive == 0 ? ::GetCurrentDirectoryW(room, folder.data())
                                        : ::GetFullPathNameW(asked, room, folder.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < folder.size()) {
            folder.resize(length);
            return std::u16string(folder.begin(), folder.end());
        }
        folder.resize(length);
    }
}

// Every name reaches the system in its full form: a name that merely starts
// like a device ("nul.out", "com1.x") then is an ordinary file, and a path
// may be longer than 260 characters.
std::wstring wideName(const std::string& name)
{
    return wideOf(extendedPath(utf16FromUtf8(name), currentFolder));
}

// One call takes at most 2^32 - 1 bytes; pieces of a gigabyte keep far below.
constexpr size_t largestPiece = size_t{1} << 30;

// What the open `file` is.
std::optional<FileStatus> statusOfOpen(const File& file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(handleOf(file), &information) == 0) {
        return std::nullopt;
    }
    FileKind kind = FileKind::regular;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        kind = FileKind::link;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        kind = FileKind::folder;
    } else if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK) {
        kind = FileKind::other;
    }
    return FileStatus{
        FileIdentity{information.dwVolumeSerialNumber, uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow},
        kind};
}

// Not named in every SDK's headers: the values are the system's own.
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD renameReplaceIfExists = 0x1;
constexpr DWORD renamePosixSemantics = 0x2;

// How often a held name is asked for again before it counts as unwritable.
constexpr int renameAttempts = 12;

// Cleared once the system turns the POSIX-semantics rename down (before
// Windows 10, and under Wine), so that it is not asked for again.
std::atomic<bool> posixRenameKnown{true};

// The POSIX-semantics rename of Windows 10 and later replaces a name that
// others hold open (when they let it be deleted, as this program's runs and
// most players do): they go on reading the old file, which goes once they
// close it. ERROR_SUCCESS, or why the name was not replaced.
DWORD renamePosix(const std::wstring& source, const std::wstring& target)
{
    const File file = fileOf(::CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen()) {
        return ::GetLastError();
    }
    const size_t nameBytes = target.size() * sizeof(wchar_t);
    // FILE_RENAME_INFO ends in the name; whole words keep the record aligned.
    const size_t recordBytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
    std::vector<uint64_t> record(recordBytes / sizeof(uint64_t) + 1);
    auto* information = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
    information->Flags = renameReplaceIfExists | renamePosixSemantics;
    information->RootDirectory = nullptr;
    information->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(information->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
    if (::SetFileInformationByHandle(handleOf(file), fileRenameInfoEx, information,
                                     static_cast<DWORD>(record.size() * sizeof(uint64_t))) != 0) {
        return ERROR_SUCCESS;
    }
    return ::GetLastError();
}

// Gives `source` the name `target`, replacing what is there (a link there is
// itself replaced, never the file it leads to). ERROR_SUCCESS, or why not.
DWORD replaceName(const std::wstring& source, const std::wstring& target)
{
    if (posixRenameKnown.load(std::memory_order_relaxed)) {
        const DWORD error = renamePosix(source, target);
        const bool unknown = error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                             error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
        if (!unknown) {
            return error;
        }
        posixRenameKnown.store(false, std::memory_order_relaxed);
    }
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return ERROR_SUCCESS;
    }
    return ::GetLastError();
}

// Whether the folder lists `wide` (a file can be listed that cannot be opened).
bool isListed(const std::wstring& wide)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::FindClose(search);
    return true;
}

bool setDeletedOnClose(const File& file, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handleOf(file), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The program's standard input, as openInput gives an input: a file
// redirected to it is read at any offset, a pipe or the console in order.
std::optional<OpenedInput> openStandardInput()
{
    HANDLE own = INVALID_HANDLE_VALUE;
    const HANDLE process = ::GetCurrentProcess();
    if (::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &own, 0, FALSE,
                          DUPLICATE_SAME_ACCESS) == 0) {
        return std::nullopt;
    }
    File file = fileOf(own);
    LARGE_INTEGER size{};
    if (::GetFileType(own) == FILE_TYPE_DISK && ::GetFileSizeEx(own, &size) != 0) {
        return OpenedInput{std::move(file), InputKind::regular, static_cast<uint64_t>(size.QuadPart)};
    }
    return OpenedInput{std::move(file), InputKind::stream, 0};
}

// Clears the read-only attribute of the file `target` holds, so that it can
// be replaced as a POSIX rename replaces a file whatever its mode; returns
// the attributes to put back should the rename fail (0: nothing cleared).
DWORD clearReadOnly(const std::wstring& target)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) != 0 ? attributes : 0;
}

} // namespace

bool File::close()
{
    if (!isOpen()) {
        return true;
    }
    return ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, closedValue))) != 0;
}

std::optional<FileStatus> statusOf(const std::string& name, Links links)
{
    // No access is asked for, so a file open elsewhere (the input, with its
    // reader) can still be looked at; the backup flag lets folders open too.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (links == Links::own) {
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    const File file = fileOf(::CreateFileW(wideName(name).c_str(), 0,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, flags, nullptr));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    return statusOfOpen(file);
}

std::optional<OpenedInput> openInput(const std::string& name)
{
    if (name == standardInputName()) {
        return openStandardInput();
    }
    // Others may go on reading and writing the file, but no one may delete or
    // rename it while it is read: the system itself then keeps any output
    // from taking its place. A folder cannot be opened this way at all.
    File file = fileOf(::CreateFileW(wideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    if (::GetFileType(handleOf(file)) != FILE_TYPE_DISK) {
        return OpenedInput{std::move(file), InputKind::stream, 0};
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handleOf(file), &size) == 0) {
        return std::nullopt;
    }
    return OpenedInput{std::move(file), InputKind::regular, static_cast<uint64_t>(size.QuadPart)};
}

size_t readAt(const File& file, uint64_t offset, uint8_t* into, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // The offset travels with each read, as pread's does: no shared file
        // position to keep in step.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        const auto piece = static_cast<DWORD>(std::min(count - done, largestPiece));
        // A read error counts as the end.
        if (::ReadFile(handleOf(file), into + done, piece, &got, &at) == 0 || got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

std::optional<size_t> readNext(const File& file, uint8_t* into, size_t count)
{
    DWORD got = 0;
    if (::ReadFile(handleOf(file), into, static_cast<DWORD>(std::min(count, largestPiece)), &got, nullptr) == 0) {
        // The writer closing its end is how a pipe ends here.
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return std::nullopt;
    }
    return got;
}

File createScratch()
{
    // A name of its own in the temporary folder, opened so that the system
    // deletes it when the handle closes, however the process ends.
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    wchar_t name[MAX_PATH + 1];
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"tnx", 0, name) == 0) {
        return File();
    }
    File file = fileOf(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.isOpen()) {
        ::DeleteFileW(name);
    }
    return file;
}

Created createNew(const std::string& name)
{
    const std::wstring wide = wideName(name);
    Created created;
    created.file = fileOf(::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.file.isOpen()) {
        const DWORD error = ::GetLastError();
        // A file another run is still writing is to be deleted unless kept,
        // and the system refuses access to it rather than saying it exists.
        created.nameTaken = error == ERROR_FILE_EXISTS || (error == ERROR_ACCESS_DENIED && isListed(wide));
        return created;
    }
    created.device = ::GetFileType(handleOf(created.file)) != FILE_TYPE_DISK;
    return created;
}

Created createUnnamed(const std::string&)
{
    // No file here is without a name: createTemporary makes one that
    // deletes itself instead.
    Created created;
    created.unsupported = true;
    return created;
}

Linked linkUnnamed(const File&, const std::string&)
{
    return Linked::failed;
}

Created createTemporary(const std::string& name)
{
    Created created = createNew(name);
    // Until it is placed, the file goes when its handle closes, whatever
    // ends the process: no temporary name outlives a killed run.
    if (created.file.isOpen() && !created.device && !setDeletedOnClose(created.file, true)) {
        created.file.close();
        remove(name);
        created.file = File();
    }
    return created;
}

bool placeTemporary(File&& file, const std::string& from, const std::string& to)
{
    File closing = std::move(file);
    const bool kept = setDeletedOnClose(closing, false);
    // Some file systems report a failed write only when the file is closed.
    if (!closing.close() || !kept) {
        return false;
    }
    return rename(from, to);
}

File openToRewrite(const std::string& name)
{
    File file = fileOf(::CreateFileW(wideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     TRUNCATE_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::optional<FileStatus> status = file.isOpen() ? statusOfOpen(file) : std::nullopt;
    if (!status || status->kind != FileKind::regular) {
        return File();
    }
    return file;
}

File openExisting(const std::string& name)
{
    return fileOf(::CreateFileW(wideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool writeAll(const File& file, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const auto piece = static_cast<DWORD>(std::min(count, largestPiece));
        DWORD written = 0;
        if (::WriteFile(handleOf(file), bytes, piece, &written, nullptr) == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

bool gathersWrites()
{
    // WriteFileGather wants whole pages of unbuffered files.
    return false;
}

bool writeGathered(const File& file, std::span<const std::span<const uint8_t>> pieces)
{
    for (const std::span<const uint8_t> piece : pieces) {
        if (!writeAll(file, piece.data(), piece.size())) {
            return false;
        }
    }
    return true;
}

Copied copyRange(const File&, uint64_t, const File&, uint64_t)
{
    // No call copies a range between two open files here.
    return {Copied::Outcome::refused, 0};
}

bool rename(const std::string& from, const std::string& to)
{
    const std::wstring source = wideName(from);
    const std::wstring target = wideName(to);
    const DWORD readOnly = clearReadOnly(target);
    const auto putBack = [&] {
        const DWORD error = ::GetLastError();
        if (readOnly != 0) {
            ::SetFileAttributesW(target.c_str(), readOnly);
        }
        ::SetLastError(error);
    };
    // A player reading the old file, or another run of this program that is
    // looking at it or still writing it, holds the name; another run lets go
    // within moments, so a name held open is asked for again a few times,
    // about a second in all, before the file counts as unwritable.
    DWORD pause = 1;
    for (int attempt = 0;; ++attempt) {
        const DWORD error = replaceName(source, target);
        if (error == ERROR_SUCCESS) {
            return true;
        }
        const bool held =
            error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
        if (!held || attempt == renameAttempts) {
            putBack();
            return false;
        }
        ::Sleep(pause);
        pause = std::min<DWORD>(pause * 2, 200);
    }
}

void removeIfHolds(const std::string& name, const File& file)
{
    // A file not kept goes anyway when its handle is closed, right after;
    // this also covers a device found at the name, and a file kept already.
    const std::optional<FileStatus> own = statusOfOpen(file);
    const std::optional<FileStatus> named = statusOf(name, Links::own);
    if (own && named && named->identity == own->identity) {
        ::DeleteFileW(wideName(name).c_str());
    }
}

void remove(const std::string& name)
{
    ::DeleteFileW(wideName(name).c_str());
}

std::string errorText()
{
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", length);
    ::LocalFree(text);
    // The system ends its texts with a full stop and a line end.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) {
        wide.pop_back();
    }
    return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

void removeOnInterrupt(void (*)())
{
    // Nothing to remove: a temporary file deletes itself as the process
    // ends, and prepareConsole's handler ends the process as Ctrl+C would.
}

void removeNow(const char* name)
{
    // Console control handlers run on a thread of their own, where memory
    // may be allocated.
    ::DeleteFileW(wideName(name).c_str());
}

uint64_t processId()
{
    return ::GetCurrentProcessId();
}

bool processRunning(uint64_t id)
{
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        // A process that is gone cannot be opened; one of another user may
        // refuse it.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

void ignoreClosedOutput()
{
    // A write to a pipe whose reader is gone fails here; nothing ends the process.
}

namespace {

// The console window's code page before the run, while the run has changed
// it (0: nothing to put back), for the control handler as well.
std::atomic<unsigned> changedCodePage{0};

// Ctrl+C, Ctrl+Break or the console closing end the run at once, as a
// signal does elsewhere, with the status a POSIX shell gives for the
// matching signal (128 + SIGINT, SIGBREAK, SIGHUP). The files not yet kept
// delete themselves as the system closes their handles; the console is put
// back first, as the window outlives the program.
BOOL WINAPI endOnControl(DWORD event)
{
    UINT status = 0;
    switch (event) {
    case CTRL_C_EVENT:
        status = 128 + 2;
        break;
    case CTRL_BREAK_EVENT:
        status = 128 + 21;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        status = 128 + 1;
        break;
    default:
        return FALSE;
    }
    if (const unsigned previous = changedCodePage.exchange(0); previous != 0) {
        ::SetConsoleOutputCP(previous);
    }
    // Not ExitProcess: the run's thread may hold the heap or the loader's
    // lock, which the C library's ending would then wait for.
    ::TerminateProcess(::GetCurrentProcess(), status);
    return TRUE;
}

} // namespace

unsigned prepareConsole()
{
    // Also with its output sent to a file, a run started from a console
    // window gets its Ctrl+C.
    ::SetConsoleCtrlHandler(endOnControl, TRUE);
    // Lines end in a line feed alone on every system, as the log file's end
    // in CRLF on every system; text mode would add a CR to each.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // A pipe or a file gets the bytes as they are; only a console window is
    // told what they mean.
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || ::GetConsoleMode(output, &mode) == 0) {
        return 0;
    }
    const unsigned previous = ::GetConsoleOutputCP();
    changedCodePage.store(previous);
    ::SetConsoleOutputCP(CP_UTF8);
    return previous;
}

void restoreConsole(unsigned previous)
{
    // Whichever comes first, the handler or this, puts the code page back.
    if (previous != 0 && changedCodePage.exchange(0) != 0) {
        ::SetConsoleOutputCP(previous);
    }
}

void tuneAllocator()
{
    // The system's heap reuses freed blocks as they are.
}

void returnFreedMemory()
{
}

bool dosPaths()
{
    return true;
}

std::string standardInputName()
{
    // A pipe has no name a file can be opened by; no file can have this one
    // ("<" and ">" are not allowed in names), so openInput knows it.
    return "<standard input>";
}

bool isTerminal(StandardStream stream)
{
    // A console answers GetConsoleMode; a pipe or a file does not.
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    return ::GetConsoleMode(handle, &mode) != 0;
}

unsigned processorCount()
{
    SYSTEM_INFO information{};
    ::GetSystemInfo(&information);
    return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1;
}

bool namesFilesWhenComplete()
{
    return false;
}

size_t pageSize()
{
    SYSTEM_INFO information{};
    ::GetSystemInfo(&information);
    return information.dwPageSize;
}

void populatePages(void*, size_t)
{
    // Pages are faulted in as they are first written.
}

FolderMade makeFolder(const std::string& name)
{
    const std::wstring wide = wideName(name);
    if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) {
        return FolderMade::made;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        return FolderMade::failed;
    }
    // A drive's root, or a folder one may enter but not add to, refuses
    // access rather than saying it exists.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        ::SetLastError(error);
        return FolderMade::failed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::SetLastError(ERROR_DIRECTORY);
        return FolderMade::failed;
    }
    return FolderMade::there;
}

void removeFolder(const std::string& name)
{
    ::RemoveDirectoryW(wideName(name).c_str());
}

std::string comparedName(const std::string& name)
{
    // Letter case as the file systems fold it: the same for every locale.
    std::wstring wide = wideOf(utf16FromUtf8(name));
    if (wide.empty()) {
        return name;
    }
    std::wstring upper(wide.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                       static_cast<int>(wide.size()), upper.data(), static_cast<int>(upper.size()),
                                       nullptr, nullptr, 0);
    if (length <= 0) {
        return name;
    }
    upper.resize(static_cast<size_t>(length));
    return utf8FromUtf16(std::u16string(upper.begin(), upper.end()));
}

bool expandsPatterns()
{
    return true;
}

char folderSeparator()
{
    return '\\';
}

} // namespace System

} // namespace RipUtil
