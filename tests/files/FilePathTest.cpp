/*
 * Checks how extendedPath turns a path as typed into the full Windows form that starts with \\?\,
 * and which names it leaves alone. Current folders come from a callback given as the second
 * argument, so the results do not depend on the folders of the machine. Paths go in as UTF-16 and
 * results are compared as UTF-8.
 */
#include "files/FilePath.h"

#include <gtest/gtest.h>

#include <string>

using RipUtil::extendedPath;
using RipUtil::utf16FromUtf8;
using RipUtil::utf8FromUtf16;

namespace {

// Current folders as a command window might have them: the process's own on
// drive D, another remembered for drive C, none for drive E.
std::u16string currentFolder(char16_t drive)
{
    // Paths without a drive letter are expected below the folder given for 0, which is also the
    // one for D.
    switch (drive) {
    case 0:
    case u'D':
        return u"D:\\work\\rips";
    case u'C':
        return u"C:\\Games\\Island";
    default:
        // The letter comes back in the case it was asked for, and the row with e:x.si expects a
        // capital E.
        return std::u16string{drive} + u":\\";
    }
}

} // namespace

TEST(ExtendedPath, NamesEveryFileInFullAndDevicesOnlyWhole)
{
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
    };
    // In the row DotsResolved, .. takes a away and the single dots vanish, so b\c.si is left below
    // D:\work\rips. Surplus .. steps stop at the drive or share. An absolute path keeps the case
    // of its drive letter.
    const Case cases[] = {
        {"Relative", "demo.si-wav-1.wav", "\\\\?\\D:\\work\\rips\\demo.si-wav-1.wav"},
        {"ForwardSlashes", "out/x/demo-log.txt", "\\\\?\\D:\\work\\rips\\out\\x\\demo-log.txt"},
        {"DotsResolved", ".\\a\\..\\b\\.\\c.si", "\\\\?\\D:\\work\\rips\\b\\c.si"},
        {"DotsStopAtTheRoot", "..\\..\\..\\..\\x.si", "\\\\?\\D:\\x.si"},
        {"RepeatedSeparators", "a\\\\b//c", "\\\\?\\D:\\work\\rips\\a\\b\\c"},
        {"Absolute", "C:\\LEGO\\Scripts\\ISLE.SI", "\\\\?\\C:\\LEGO\\Scripts\\ISLE.SI"},
        {"AbsoluteWithSlashes", "c:/lego/isle.si", "\\\\?\\c:\\lego\\isle.si"},
        {"DriveRelative", "C:cdemo.si", "\\\\?\\C:\\Games\\Island\\cdemo.si"},
        {"DriveRelativeNoFolder", "e:x.si", "\\\\?\\E:\\x.si"},
        {"Rooted", "\\tmp\\x.si", "\\\\?\\D:\\tmp\\x.si"},
        {"Unc", "\\\\server\\share\\dir\\x.si", "\\\\?\\UNC\\server\\share\\dir\\x.si"},
        {"UncDotsStopAtTheShare", "//server/share/../x.si", "\\\\?\\UNC\\server\\share\\x.si"},
        // Names that start like a device are ordinary files in their folder.
        {"NulWithExtension", "nul.out", "\\\\?\\D:\\work\\rips\\nul.out"},
        {"ConWithExtension", "con.si", "\\\\?\\D:\\work\\rips\\con.si"},
        {"AuxWithExtension", "aux.x", "\\\\?\\D:\\work\\rips\\aux.x"},
        {"Com1WithExtension", "com1.x", "\\\\?\\D:\\work\\rips\\com1.x"},
        {"AuxAlone", "AUX", "\\\\?\\D:\\work\\rips\\AUX"},
        {"NulInAFolder", "sub\\nul", "\\\\?\\D:\\work\\rips\\sub\\nul"},
        {"NulLogOfABase", "nul.out-log.txt", "\\\\?\\D:\\work\\rips\\nul.out-log.txt"},
        // The console's devices named whole, on purpose.
        {"Nul", "NUL", "NUL"},
        {"NulLowerCase", "nul", "nul"},
        {"Con", "CON", "CON"},
        {"ConsoleOutput", "CONOUT$", "CONOUT$"},
        // Full and device forms are the system's to read.
        {"AlreadyFull", "\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
        {"DeviceForm", "\\\\.\\COM1", "\\\\.\\COM1"},
        {"NotADrive", "1:x.si", "\\\\?\\D:\\work\\rips\\1:x.si"},
        {"Unicode", "żółw.si", "\\\\?\\D:\\work\\rips\\żółw.si"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the remaining rows still run, as EXPECT_EQ does not
        // end the test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(extendedPath(utf16FromUtf8(c.path), currentFolder)), c.expected);
    }
}

TEST(ExtendedPath, ACurrentFolderInFullFormIsReadAsItsPlainForm)
{
    const auto fullFolder = [](char16_t) { return std::u16string(u"\\\\?\\UNC\\host\\data\\rips"); };
    // Host and share together form the root. Here .. removes rips, and in the next line the
    // leading backslash starts from the root, so both end in \\?\UNC\host\data\x.si.
    EXPECT_EQ(utf8FromUtf16(extendedPath(u"..\\x.si", fullFolder)), "\\\\?\\UNC\\host\\data\\x.si");
    EXPECT_EQ(utf8FromUtf16(extendedPath(u"\\x.si", fullFolder)), "\\\\?\\UNC\\host\\data\\x.si");
    const auto driveFolder = [](char16_t) { return std::u16string(u"\\\\?\\E:\\deep"); };
    // The folder already carries the prefix, which must appear only once in the result.
    EXPECT_EQ(utf8FromUtf16(extendedPath(u"x.si", driveFolder)), "\\\\?\\E:\\deep\\x.si");
}
