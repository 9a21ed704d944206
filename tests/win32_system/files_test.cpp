// What the Windows backend does with files on its own: bytes read as they
// are, devices and pipes refused, attributes straight from the file system,
// the current directory at a drive root, long names.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/directory_lister.h"
#include "platform/core/file_numbers.h"
#include "platform/core/text_output_file.h"
#include "support/directory_search.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::search;
using test::TemporaryDirectory;
using test::writeFile;

std::string readAll(const std::string& name) {
    ByteReader reader;
    if (!reader.open(test::realSystem(), name)) return "(not opened)";
    std::string bytes;
    for (;;) {
        std::uint8_t byte = 0;
        reader.readByte(byte);
        if (reader.atEnd()) break;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

void setAttributes(const std::string& name, DWORD attributes) {
    ASSERT_TRUE(::SetFileAttributesW(test::pathOf(name).wstring().c_str(), attributes)) << name;
}

DWORD attributesOf(const std::string& name) {
    return ::GetFileAttributesW(test::pathOf(name).wstring().c_str());
}

TEST(Win32Files, BytesAreReadAsTheyAreWithoutTextTranslation) {
    const TemporaryDirectory dir;
    const std::string bytes = std::string("BM\r\n\x1a\n\r\0\xff", 9) + std::string(20000, '\x1a');
    ASSERT_TRUE(writeFile("pic.bmp", bytes));
    EXPECT_EQ(readAll("pic.bmp"), bytes);
}

TEST(Win32Files, TablesAreWrittenAsTheyAreWithoutTextTranslation) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print(std::string("data 1\r\n\n\x1a\0end", 14));
    out.newLine();
    ASSERT_TRUE(out.close());
    EXPECT_EQ(test::readFile("table.txt"), std::string("data 1\r\n\n\x1a\0end\r\n", 16));
}

TEST(Win32Files, DevicesAndTheirNamesAreNeverOpened) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("folder.bmp"));
    for (const char* name :
         {"CON", "con.bmp", "NUL", "nul", "AUX", "COM1", "LPT1.bmp", "CONIN$", "\\\\.\\NUL",
          "\\\\.\\pipe\\orvantix", "folder.bmp", "missing.bmp", ""}) {
        FileNumbers files(test::realSystem());
        files.open(name, 1);
        EXPECT_TRUE(files.isFree(1)) << name;
    }
    // A file that does carry a device's name is a plain file of the directory.
    ASSERT_TRUE(writeFile("\\\\?\\" + test::joinPath(dir.path(), "con.bmp"), "BM"));
    EXPECT_EQ(readAll("con.bmp"), "BM");
}

// Names typed at a command prompt, or handed over with "/" by a program
// ported from elsewhere, reach the file the system itself would open.
TEST(Win32Files, NamesFromTheDrivesRootOrOnItsDriveAloneOpen) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("pic.bmp", "BM"));
    const std::string drive = dir.path().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    const std::string fromRoot = test::joinPath(dir.path(), "pic.bmp").substr(2);
    std::string withSlashes = fromRoot + "/../pic.bmp";
    std::replace(withSlashes.begin(), withSlashes.end(), '\\', '/');
    for (const std::string& name : {fromRoot, withSlashes, drive + "pic.bmp", drive + ".\\pic.bmp"})
        EXPECT_EQ(readAll(name), "BM") << name;
}

TEST(Win32Files, APipeIsRefused) {
    const TemporaryDirectory dir;
    const HANDLE pipe = ::CreateNamedPipeW(L"\\\\.\\pipe\\orvantix-test-pipe", PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const OpenedFile opened = test::realSystem().openForReading("\\\\.\\pipe\\orvantix-test-pipe");
    EXPECT_EQ(opened.handle, noHandle);
    EXPECT_FALSE(opened.facts);
    ::CloseHandle(pipe);
}

// Files qualify by their own attributes as the file system reports them
// (wine, for one, marks every file archived and dot-files hidden); a folder
// only by hidden and system, since Windows marks customised folders read-only.
TEST(Win32Directories, AttributesComeFromTheFileSystem) {
    const TemporaryDirectory dir;
    const std::vector<std::pair<const char*, DWORD>> folders = {
        {"pics", 0},
        {"readonly-folder", FILE_ATTRIBUTE_READONLY},
        {"hidden-folder", FILE_ATTRIBUTE_HIDDEN},
        {"system-folder", FILE_ATTRIBUTE_SYSTEM},
        {"archived-folder", FILE_ATTRIBUTE_ARCHIVE},
        {"x.bmp", 0},
    };
    const std::vector<std::pair<const char*, DWORD>> files = {
        {"a.bmp", FILE_ATTRIBUTE_ARCHIVE},
        {"ro.bmp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"h.bmp", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"s.bmp", FILE_ATTRIBUTE_SYSTEM},
        {"plain.bmp", FILE_ATTRIBUTE_NORMAL},
        {".dot.bmp", FILE_ATTRIBUTE_ARCHIVE},
        {"notes.txt", FILE_ATTRIBUTE_NORMAL},
        {"x.bmpold", FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& [name, attributes] : folders) {
        ASSERT_TRUE(test::createDirectory(name));
        if (attributes != 0) setAttributes(name, attributes);
    }
    for (const auto& [name, attributes] : files) {
        ASSERT_TRUE(writeFile(name, "BM"));
        setAttributes(name, attributes);
    }
    // What each search must yield, from the attributes the system now reports.
    constexpr DWORD ownFlags = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    std::vector<std::string> directorySearch = {".", ".."};
    std::vector<std::string> bitmapSearch;
    std::vector<std::string> archivedOnly;
    for (const auto& [name, attributes] : folders) {
        if ((attributesOf(name) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0)
            directorySearch.push_back(name);
    }
    for (const auto& [name, attributes] : files) {
        const DWORD reported = attributesOf(name);
        const bool bitmap = std::string(name).size() > 4 && std::string(name).ends_with(".bmp");
        if ((reported & ownFlags) == 0) directorySearch.push_back(name);
        if (bitmap) bitmapSearch.push_back(name);
        if (bitmap && (reported & (ownFlags & ~FILE_ATTRIBUTE_ARCHIVE)) == 0)
            archivedOnly.push_back(name);
    }
    // The folders' own attributes hold under any file system.
    for (const char* listed : {"pics", "readonly-folder", "archived-folder", "x.bmp"})
        EXPECT_NE(std::find(directorySearch.begin(), directorySearch.end(), listed),
                  directorySearch.end())
            << listed;
    for (auto* list : {&directorySearch, &bitmapSearch, &archivedOnly})
        std::sort(list->begin() + (list == &directorySearch ? 2 : 0), list->end(),
                  [](const std::string& a, const std::string& b) {
                      return std::lexicographical_compare(
                          a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                              return std::toupper(static_cast<unsigned char>(x)) <
                                     std::toupper(static_cast<unsigned char>(y));
                          });
                  });
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*", 16), directorySearch);
    EXPECT_EQ(search(lister, "*.bmp", 39), bitmapSearch);
    EXPECT_EQ(search(lister, "*.bmp", 0), archivedOnly);
    const auto withHidden = search(lister, "*", 18);
    EXPECT_NE(std::find(withHidden.begin(), withHidden.end(), "hidden-folder"), withHidden.end());
    EXPECT_EQ(std::find(withHidden.begin(), withHidden.end(), "system-folder"), withHidden.end());
}

// Names the system's own matching would take for "*.bmp" (short names,
// trailing dots and blanks) are not bitmaps to the program.
TEST(Win32Directories, OnlyNamesEndingInBmpMatch) {
    const TemporaryDirectory dir;
    for (const char* name : {"a.bmp", "x.bmpold", "b.bmp.", "c.bmp ", "d.bmp.txt", "E.BMP"})
        ASSERT_TRUE(writeFile("\\\\?\\" + test::joinPath(dir.path(), name), "BM")) << name;
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*.bmp", 39), (std::vector<std::string>{"a.bmp", "E.BMP"}));
    // Such names are kept as they are and open as they are.
    EXPECT_EQ(readAll("b.bmp."), "BM");
    EXPECT_EQ(readAll("c.bmp "), "BM");
    EXPECT_EQ(readAll("b.bmp"), "(not opened)");
}

TEST(Win32Directories, ADriveRootListsNeitherDotNorDotDot) {
    const TemporaryDirectory dir;
    const std::string root = dir.path().substr(0, 3);
    ASSERT_EQ(root[1], ':');
    test::realSystem().changeDirectory(root);
    EXPECT_EQ(test::realSystem().currentDirectory(), root);
    DirectoryLister lister(test::realSystem());
    const auto names = search(lister, "*", 16);
    EXPECT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_TRUE(name != "." && name != "..") << name;
    test::realSystem().changeDirectory("..");
    EXPECT_EQ(test::realSystem().currentDirectory(), root) << "the parent of a root is the root";
    test::realSystem().changeDirectory(dir.path());
    EXPECT_EQ(test::realSystem().currentDirectory(), dir.path());
    EXPECT_NE(test::realSystem().currentDirectory().back(), '\\');
}

TEST(Win32Directories, NamesThatAreNoValidUtf16ComeBackAndOpen) {
    const TemporaryDirectory dir;
    std::wstring odd = test::pathOf(dir.path()).wstring() + L"\\a";
    odd += static_cast<wchar_t>(0xD800);  // a high surrogate without its partner
    odd += L".bmp";
    const HANDLE file = ::CreateFileW((L"\\\\?\\" + odd).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this file system cannot hold such a name (wine keeps names in UTF-8)";
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, "BM", 2, &written, nullptr));
    ::CloseHandle(file);
    DirectoryLister lister(test::realSystem());
    const auto names = search(lister, "*.bmp", 39);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "a\xed\xa0\x80.bmp");
    EXPECT_EQ(readAll(names[0]), "BM");
}

TEST(Win32Directories, LongPathsAndTheirFilesWork) {
    const TemporaryDirectory dir;
    const std::string part(120, 'p');
    std::string here = dir.path();
    for (int depth = 0; depth < 4; ++depth) {  // past MAX_PATH
        here = test::joinPath(here, part);
        ASSERT_TRUE(test::createDirectory(here));
        test::realSystem().changeDirectory(part);
    }
    ASSERT_GT(here.size(), 260u);
    EXPECT_EQ(test::realSystem().currentDirectory(), here);
    ASSERT_TRUE(writeFile("\\\\?\\" + test::joinPath(here, "deep.bmp"), "BM"));
    EXPECT_EQ(readAll("deep.bmp"), "BM");
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*.bmp", 39), std::vector<std::string>{"deep.bmp"});
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "deep.bmp_16.txt"));
    out.print("data 1");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(test::readFile("\\\\?\\" + test::joinPath(here, "deep.bmp_16.txt")), "data 1");
    test::realSystem().changeDirectory("..");
    EXPECT_EQ(test::realSystem().currentDirectory(), here.substr(0, here.size() - part.size() - 1));
    test::realSystem().changeDirectory(dir.path());
}

TEST(Win32Clock, LocalTimeIsTheSystemsOwn) {
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    const LocalTime t = test::realSystem().localTime();
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    EXPECT_GE(t.year, before.wYear);
    EXPECT_LE(t.year, after.wYear);
    EXPECT_TRUE(t.month == before.wMonth || t.month == after.wMonth);
    EXPECT_TRUE(t.day == before.wDay || t.day == after.wDay);
    const int now = t.hour * 3600 + t.minute * 60 + t.second;
    const int first = before.wHour * 3600 + before.wMinute * 60 + before.wSecond;
    const int last = after.wHour * 3600 + after.wMinute * 60 + after.wSecond;
    EXPECT_TRUE((now >= first && now <= last) || last < first) << dateText(t) << " " << timeText(t);
}

}  // namespace
}  // namespace orvantix
