// The program's arguments as Windows holds them: the UTF-16 command line,
// turned into UTF-8 once, so names outside the ANSI code page reach the
// commands whole.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/rules/wide_text.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::TemporaryDirectory;

// The program built beside the tests, in the build directory above theirs.
std::wstring programPath() {
    wchar_t self[MAX_PATH] = {};
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return {};
    return (std::filesystem::path(self).parent_path().parent_path() / L"orvantix.exe").wstring();
}

// Runs the program in the current directory with the arguments (UTF-8, each
// quoted) on its UTF-16 command line; its exit status, or -1 when it could
// not be started or did not end within a minute.
long runProgram(const std::string& arguments) {
    const std::u16string wide = win32::wideFromUtf8(arguments);
    std::wstring command = L"\"" + programPath() + L"\" " +
                           std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &child))
        return -1;
    const bool ended = ::WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0;
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);
    if (!ended) ::TerminateProcess(child.hProcess, 1);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return ended ? static_cast<long>(status) : -1;
}

TEST(Win32CommandLine, NamesOutsideTheCodePageReachTheCommandsWhole) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(std::filesystem::create_directory(
        test::pathOf("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0")));
    const std::string picture =
        "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\\Gr\xC3\xB6\xC3\x9F"
        "e.bmp";
    ASSERT_TRUE(test::writeFile(picture, test::logoBitmap()));
    EXPECT_EQ(runProgram("convert \"" + picture + "\""), 0);
    EXPECT_TRUE(test::pathExists(picture + "_16.txt"));
    EXPECT_EQ(runProgram("check \"" + picture + "_16.txt\""), 0);
    EXPECT_EQ(runProgram("decode -o \"\xE5\x9B\xBE.bmp\" \"" + picture + "_16.txt\""), 0);
    EXPECT_TRUE(test::pathExists("\xE5\x9B\xBE.bmp"));
}

}  // namespace
}  // namespace orvantix
