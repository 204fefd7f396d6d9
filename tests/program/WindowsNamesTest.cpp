// Names that Windows reads in its own ways: names that start like a device,
// the console's devices named whole, paths past 260 characters, and the
// manifest of the program that allows them.
#if defined(_WIN32)

#include "files/FilePath.h"
#include "tests/ChildProcess.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>

#include <windows.h>

using namespace RipSupport;
using ScriptBuild::ScriptBuilder;

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string units = RipUtil::utf16FromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

// The full form of an absolute `path`, in which no component is a device.
std::wstring fullForm(const std::string& path)
{
    const std::u16string units = RipUtil::extendedPath(RipUtil::utf16FromUtf8(path), [](char16_t) {
        return std::u16string();
    });
    return std::wstring(units.begin(), units.end());
}

// The bytes of the file at the absolute `path`, read through its full form
// (the C library's streams stop at 260 characters).
Bytes readWhole(const std::string& path)
{
    const HANDLE file = ::CreateFileW(fullForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    Bytes bytes;
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    uint8_t piece[65536];
    DWORD got = 0;
    while (::ReadFile(file, piece, sizeof piece, &got, nullptr) != 0 && got > 0) {
        bytes.insert(bytes.end(), piece, piece + got);
    }
    ::CloseHandle(file);
    return bytes;
}

// The files of `folder` whose names start with `prefix`, by the rest of the
// name (listed by the system itself, as the C library's folder listing stops
// at 260 characters too).
std::map<std::string, Bytes> filesOf(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, Bytes> files;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((fullForm(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return files;
    }
    do {
        const std::wstring wideName(found.cFileName);
        const std::string name = RipUtil::utf8FromUtf16(std::u16string(wideName.begin(), wideName.end()));
        if (name.starts_with(prefix)) {
            files[name.substr(prefix.size())] = readWhole(folder + "\\" + name);
        }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return files;
}

// A scratch folder whose files may have names that only their full form
// reaches: it is emptied through that form.
struct ScratchFolder : TestSupport::TempDir {
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(fullForm(path().string())), ignored);
    }
};

// A sound and a picture.
Bytes soundAndPicture()
{
    const ScriptBuild::BitmapInfo info{.width = 12, .height = 5, .imageSize = 0};
    return ScriptBuilder::scriptFile(
        {objectStream(ObjectType::sound, 1, {ScriptBuild::waveFormatPayload({}), countingBytes(4000, 1), {}}),
         objectStream(ObjectType::stillImage, 2,
                      {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), countingBytes(60, 2)})});
}

TestSupport::ProcessRun runProgram(const std::vector<std::string>& arguments)
{
    return TestSupport::runProcess(TARNEX_BINARY, arguments, std::chrono::seconds(60));
}

} // namespace

// A base or an input whose name starts with a device name (or is one, in a
// folder) names an ordinary file there: nothing goes to the device, nothing
// hangs on it.
TEST(WindowsNames, NamesThatStartLikeADeviceAreOrdinaryFiles)
{
    ScratchFolder dir;
    const std::string folder = dir.path().string();
    const std::string input = dir.write("in.si", soundAndPicture());
    ASSERT_EQ(runProgram({input, "-o", dir.file("reference")}).status, 0);
    const auto expected = filesOf(folder, "reference-");
    ASSERT_EQ(expected.size(), 3u);

    for (const char* base : {"nul.out", "con.si", "aux.x", "com1.x", "NUL", "prn"}) {
        SCOPED_TRACE(base);
        const TestSupport::ProcessRun run = runProgram({input, "-o", dir.file(base)});
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(filesOf(folder, std::string(base) + "-") == expected);
    }

    // An input file named AUX, made through the full form no device answers to.
    ASSERT_NE(::MoveFileW(fullForm(input).c_str(), fullForm(dir.file("AUX")).c_str()), 0);
    const TestSupport::ProcessRun run = runProgram({dir.file("AUX"), "-o", dir.file("fromaux")});
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(filesOf(folder, "fromaux-") == expected);
}

// NUL named whole is the device a user means: read as an empty input, it is
// no script file, and no file of that name is looked for or made.
TEST(WindowsNames, TheNullDeviceNamedWholeStaysTheDevice)
{
    ScratchFolder dir;
    for (const char* name : {"NUL", "nul"}) {
        SCOPED_TRACE(name);
        const TestSupport::ProcessRun run = runProgram({name, "-o", dir.file("out")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(std::regex_match(run.out, std::regex("No module could recognize this file: no output\n"
                                                         "Time elapsed: [0-9.e+-]+ secs\n")))
            << run.out;
    }
    EXPECT_TRUE(dir.names().empty());
}

// Folders and names together longer than 260 characters.
TEST(WindowsNames, PathsLongerThanTheOldLimitWork)
{
    ScratchFolder dir;
    const std::string input = dir.write("in.si", soundAndPicture());
    ASSERT_EQ(runProgram({input, "-o", dir.file("reference")}).status, 0);
    const auto expected = filesOf(dir.path().string(), "reference-");

    std::string deep = dir.path().string();
    while (deep.size() < 300) {
        deep += "\\" + std::string(60, 'd');
        ASSERT_NE(::CreateDirectoryW(fullForm(deep).c_str(), nullptr), 0);
    }
    const std::string base = deep + "\\" + std::string(40, 'n');
    const TestSupport::ProcessRun run = runProgram({input, "-o", base});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto written = filesOf(deep, std::string(40, 'n') + "-");
    EXPECT_TRUE(written == expected);
    // The C library cannot remove what it cannot reach.
    for (const auto& [name, bytes] : written) {
        ::DeleteFileW(fullForm(base + "-" + name).c_str());
    }
    for (std::string folder = deep; folder.size() > dir.path().string().size(); folder.erase(folder.rfind('\\'))) {
        ::RemoveDirectoryW(fullForm(folder).c_str());
    }
}

// The program tells the system that it takes paths past 260 characters.
TEST(WindowsNames, TheProgramDeclaresLongPaths)
{
    const HMODULE program = ::LoadLibraryExW(wide(TARNEX_BINARY).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
    const std::string manifest(bytes, ::SizeofResource(program, found));
    ::FreeLibrary(program);
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                            "</longPathAware>"),
              std::string::npos)
        << manifest;
}

#endif
