// The commands as a Windows user runs them: patterns the shells leave to the
// program, standard input through a pipe or a redirected file, and folders
// whose names Windows reads in its own ways.
#if defined(_WIN32)

#include "files/FilePath.h"
#include "tests/RipSupport.h"
#include "tools/samples/SampleScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <windows.h>

using TestSupport::Bytes;
using TestSupport::RunResult;
using TestSupport::runIn;
using TestSupport::runTarnex;
using TestSupport::TempDir;
using TestSupport::withoutTime;

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string units = RipUtil::utf16FromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

// Writes `bytes` to `name` in `dir` through the full form of the name, in
// which "con.si" is a file like any other.
void writeFull(const TempDir& dir, const std::string& name, const Bytes& bytes)
{
    const std::wstring full = L"\\\\?\\" + wide(dir.file(name));
    const HANDLE file = ::CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

// Removes the folder `full` (a full name, "\\?\...") with everything in it,
// through full names: the C++ library's removal stops at 260 characters.
void removeFull(const std::wstring& full)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((full + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeFull(full + L"\\" + name);
            } else {
                ::DeleteFileW((full + L"\\" + name).c_str());
            }
        } while (::FindNextFileW(search, &found) != 0);
        ::FindClose(search);
    }
    ::RemoveDirectoryW(full.c_str());
}

// How extracting the demo file into `folder` ends: the animations left out,
// told with the input's name where the run has several inputs, and the summary.
std::string demoSummary(const std::string& input, const std::string& folder, bool severalInputs)
{
    return (severalInputs ? input + ": " : std::string()) +
           "2 animations skipped: --gif, or --flc and --phoneme, writes them\n" + input + ": 8 files (150.8 KB) in " +
           folder + ", 8 objects written, 2 skipped, 0 failed, 0 messages, T s\n";
}

// cmd and PowerShell pass "*" and "?" as typed: the commands expand them, in
// the order of the names, and a pattern that matches nothing is told in its
// turn; the compatible form takes its one input as typed.
TEST(WindowsCommands, PatternsAreExpandedByTheCommands)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Scripts" / "sub.si");
    const Bytes demo = Samples::demoScript();
    dir.write("Scripts/INTRO.SI", demo);
    dir.write("Scripts/b.si", demo);
    dir.write("Scripts/notes.txt", {1});

    const RunResult extracted = runIn(dir, {"extract", "-C", "out", "Scripts\\*.SI"});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(withoutTime(extracted.err), demoSummary("Scripts\\b.si", "out\\Scripts\\b\\", true) +
                                              demoSummary("Scripts\\INTRO.SI", "out\\Scripts\\INTRO\\", true));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out/Scripts/INTRO/INTRO-wav-1.wav"));

    const RunResult checked = runIn(dir, {"check", "Scripts/?.si", "Scripts\\*.XX", "Scripts\\I*"});
    EXPECT_EQ(checked.status, 4);
    EXPECT_EQ(checked.out, "Scripts/b.si: OK\nScripts\\INTRO.SI: OK\n");
    EXPECT_EQ(checked.err, "cannot open Scripts\\*.XX: no file matches the pattern\n");

    // Brackets are no pattern on Windows, where a name may hold them.
    const RunResult listed = runIn(dir, {"list", "Scripts\\[bB].si"});
    EXPECT_EQ(listed.status, 4);
    EXPECT_EQ(listed.err, "cannot open Scripts\\[bB].si: No such file or directory\n");

    const RunResult compatible = runIn(dir, {"Scripts\\*.SI"});
    EXPECT_EQ(compatible.status, 4);
    EXPECT_EQ(compatible.err, "Error opening file Scripts\\*.SI for reading \n");
    EXPECT_EQ(compatible.out, "");
}

// Folders are made through the full form of their names: a "\\?\" folder, a
// device's name and a trailing dot or blank, each told; a run that cannot
// make its folder leaves none behind.
TEST(WindowsCommands, FoldersAreNamesWindowsHolds)
{
    TempDir dir;
    // Wine loops for ever on the plain name of "con.si", which the folder's
    // removal would use: it goes first, through its full name.
    // So does the folder whose name passes 260 characters.
    struct RemovedFirst {
        std::wstring file;
        std::wstring folder;
        ~RemovedFirst()
        {
            ::DeleteFileW(file.c_str());
            removeFull(folder);
        }
    } removedFirst{L"\\\\?\\" + wide(dir.file("con.si")), L"\\\\?\\" + wide(dir.file(std::string(60, 'f')))};
    const Bytes demo = Samples::demoScript();
    writeFull(dir, "con.si", demo);
    writeFull(dir, "a..si", demo);
    dir.write("in.si", demo);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        std::string file;
    };
    const std::string full = "\\\\?\\" + RipUtil::pathText(dir.path()) + "\\long1";
    // Folders whose whole name passes 260 characters.
    const std::string part(60, 'f');
    const std::string longFolder = part + "\\" + part + "\\" + part + "\\" + part + "\\" + part;
    const Case cases[] = {
        {"DeviceFromAnInput", {"extract", "-C", "out", "con.si"},
         "con.si: folder out\\con_ (a folder cannot be named \"con\" on Windows)\n" +
             demoSummary("con.si", "out\\con_\\", false),
         "out/con_/con-wav-1.wav"},
        {"TrailingDotFromAnInput", {"extract", "-C", "out", "a..si"},
         "a..si: folder out\\a_ (a folder cannot be named \"a.\" on Windows)\n" +
             demoSummary("a..si", "out\\a_\\", false),
         "out/a_/a.-wav-1.wav"},
        {"DeviceInTheDirectory", {"extract", "-C", "sub\\CON", "in.si"},
         "folder sub\\CON_ (a folder cannot be named \"CON\" on Windows)\n" +
             demoSummary("in.si", "sub\\CON_\\in\\", false),
         "sub/CON_/in/in-wav-1.wav"},
        {"TrailingDotOfTheDirectory", {"extract", "-C", "out.", "in.si"},
         "folder out_ (a folder cannot be named \"out.\" on Windows)\n" + demoSummary("in.si", "out_\\in\\", false),
         "out_/in/in-wav-1.wav"},
        {"TrailingBlankOfTheDirectory", {"extract", "-C", "two ", "in.si"},
         "folder two_ (a folder cannot be named \"two \" on Windows)\n" + demoSummary("in.si", "two_\\in\\", false),
         "two_/in/in-wav-1.wav"},
        {"FullForm", {"extract", "-C", full, "in.si"}, demoSummary("in.si", full + "\\in\\", false),
         "long1/in/in-wav-1.wav"},
        {"OneKindOfSeparator", {"extract", "-C", "deep/er", "in.si"}, demoSummary("in.si", "deep\\er\\in\\", false),
         "deep/er/in/in-wav-1.wav"},
        {"PastTheOldLimit", {"extract", "-C", longFolder, "in.si"}, demoSummary("in.si", longFolder + "\\in\\", false),
         longFolder + "/in/in-wav-1.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runIn(dir, c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(withoutTime(run.err), c.err);
        // Looked at through the full name, which has no limit of 260.
        std::string file = dir.file(c.file);
        std::replace(file.begin(), file.end(), '/', '\\');
        EXPECT_NE(::GetFileAttributesW((L"\\\\?\\" + wide(file)).c_str()), INVALID_FILE_ATTRIBUTES);
    }

    const RunResult refused = runIn(dir, {"extract", "-q", "-C", "new1\\new2\\a<b", "in.si"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_TRUE(refused.err.starts_with("cannot create new1\\new2\\a<b\\in: ")) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new1"));
}

// What a program started with `standardInput` as its standard input printed
// and returned.
RunResult runWithInput(const TempDir& dir, HANDLE standardInput, const std::vector<std::string>& args)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto captured = [&](const char* name) {
        return ::CreateFileW(wide(dir.file(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = captured("stdout.txt");
    const HANDLE err = captured("stderr.txt");
    std::wstring line = L"tarnex";
    for (const std::string& arg : args) {
        line += L" \"" + wide(arg) + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = standardInput;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    const std::wstring current = wide(RipUtil::pathText(dir.path()));
    const bool created = ::CreateProcessW(wide(TARNEX_BINARY).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          current.c_str(), &startup, &started) != 0;
    ::CloseHandle(out);
    ::CloseHandle(err);
    RunResult result;
    if (!created) {
        return result;
    }
    ::CloseHandle(started.hThread);
    ::WaitForSingleObject(started.hProcess, 60000);
    DWORD status = 0;
    ::GetExitCodeProcess(started.hProcess, &status);
    ::CloseHandle(started.hProcess);
    result.status = static_cast<int>(status);
    result.out = TestSupport::readText(dir.file("stdout.txt"));
    result.err = TestSupport::readText(dir.file("stderr.txt"));
    return result;
}

// "-" is standard input, a pipe ("type demo.si | tarnex check -") or a file
// ("tarnex check - < demo.si"), as documented.
TEST(WindowsCommands, StandardInputIsAnInput)
{
    TempDir dir;
    const Bytes demo = Samples::demoScript();
    const std::string path = dir.write("demo.si", demo);

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const RunResult redirected = runWithInput(dir, file, {"check", "-"});
    ::CloseHandle(file);
    EXPECT_EQ(redirected.status, 0);
    EXPECT_EQ(redirected.out, "-: OK\n");
    EXPECT_EQ(redirected.err, "");

    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    ASSERT_NE(::CreatePipe(&reader, &writer, &inherited, 0), 0);
    ::SetHandleInformation(writer, HANDLE_FLAG_INHERIT, 0);
    std::thread feeding([&] {
        // In pieces, as a pipe carries them.
        for (size_t at = 0; at < demo.size(); at += 4096) {
            DWORD written = 0;
            ::WriteFile(writer, demo.data() + at, static_cast<DWORD>(std::min<size_t>(4096, demo.size() - at)), &written,
                        nullptr);
        }
        ::CloseHandle(writer);
    });
    const RunResult piped = runWithInput(dir, reader, {"extract", "-C", "out", "-"});
    feeding.join();
    ::CloseHandle(reader);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(withoutTime(piped.err), demoSummary("-", "out\\stdin\\", false));
    EXPECT_EQ(TestSupport::readFile(dir.file("out/stdin/stdin-smk-6.smk")).size(), 20000u);
}

// The rebuilding commands take the paths a Windows user types: backslashes,
// and OUT the input spelt in other letters is the input.
TEST(WindowsCommands, ReplacePackAndDiffTakeWindowsPaths)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Scripts");
    dir.write("Scripts/DEMO.SI", Samples::demoScript());
    const RunResult same = runIn(dir, {"replace", "Scripts\\DEMO.SI", "-o", "scripts\\demo.si", "1=x.wav"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "cannot write scripts\\demo.si: it is the input file\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Scripts"});

    ASSERT_EQ(runIn(dir, {"extract", "-q", "--manifest", "-C", "out", "Scripts\\DEMO.SI"}).status, 0);
    const Bytes sound = TestSupport::readFile(dir.file("out/Scripts/DEMO/DEMO-wav-3.wav"));
    dir.write("out/Scripts/DEMO/DEMO-wav-1.wav", sound);
    const RunResult packed = runIn(dir, {"pack", "Scripts\\DEMO.SI", "out\\Scripts\\DEMO", "-o", "Scripts\\NEW.SI"});
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.out, "object 1 \"chord\": 11041 -> 22066 media bytes\n");
    EXPECT_EQ(packed.err, "Scripts\\NEW.SI: 1 object put back, 162258 -> 173304 bytes\n");

    const RunResult differs = runIn(dir, {"diff", "scripts\\demo.si", "Scripts\\NEW.SI"});
    EXPECT_EQ(differs.status, 8);
    EXPECT_EQ(differs.out, "changed 1 \"chord\": media\n");
    ASSERT_EQ(runIn(dir, {"extract", "-q", "-C", "again", "Scripts\\NEW.SI"}).status, 0);
    EXPECT_EQ(TestSupport::readFile(dir.file("again/Scripts/NEW/NEW-wav-1.wav")), sound);
}

} // namespace

#endif
