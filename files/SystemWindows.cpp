// The system calls of Windows. Every name goes to the system in UTF-16, never
// through the ANSI code page, which cannot hold most names.
#include "files/FilePath.h"
#include "files/System.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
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

std::wstring wideName(const std::string& name)
{
    return filePath(name).native();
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
    // FIXME: a file in the temporary folder opened with
    // FILE_FLAG_DELETE_ON_CLOSE; until then a stream is kept in memory.
    return File();
}

Created createNew(const std::string& name)
{
    Created created;
    created.file = fileOf(::CreateFileW(wideName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.file.isOpen()) {
        created.nameTaken = ::GetLastError() == ERROR_FILE_EXISTS;
    } else {
        created.device = ::GetFileType(handleOf(created.file)) != FILE_TYPE_DISK;
    }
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
    // FIXME: the file is to delete itself until placeTemporary keeps it (its
    // delete disposition set), so that a killed run leaves no temporary name.
    return createNew(name);
}

bool placeTemporary(File&& file, const std::string& from, const std::string& to)
{
    // FIXME: rename through the handle with POSIX semantics, replacing a file
    // another program holds open, and clear the delete disposition.
    File closing = std::move(file);
    return closing.close() && ::MoveFileExW(wideName(from).c_str(), wideName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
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
    // Replaces a link at the name itself, never the file it leads to.
    return ::MoveFileExW(wideName(from).c_str(), wideName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeIfHolds(const std::string& name, const File& file)
{
    // The file was created shareable for deletion: it goes from its folder
    // when the handle is closed, right after.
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
    // FIXME: a console control handler that calls it, restores the console
    // and ends the process as Ctrl+C would. Files that delete themselves need
    // no handler to go.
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

void ignoreClosedOutput()
{
    // A write to a pipe whose reader is gone fails here; nothing ends the process.
}

unsigned prepareConsole()
{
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
    ::SetConsoleOutputCP(CP_UTF8);
    return previous;
}

void restoreConsole(unsigned previous)
{
    if (previous != 0) {
        ::SetConsoleOutputCP(previous);
    }
}

void tuneAllocator()
{
    // The system's heap reuses freed blocks as they are.
}

bool isTerminal(StandardStream stream)
{
    // A console answers GetConsoleMode; a pipe or a file does not.
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    return ::GetConsoleMode(handle, &mode) != 0;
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

} // namespace System

} // namespace RipUtil
