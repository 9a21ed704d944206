// Ctrl+C during a command that writes a table: the program ends with the
// status of a program ended that way, its temporary gone and the older table
// kept; and a table being put in place is put in place first.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/text_output_file.h"
#include "platform/win32/command_guard.h"
#include "platform/win32/system_paths.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::TemporaryDirectory;

constexpr wchar_t childDirectoryVariable[] = L"ORVANTIX_TEST_CONTROL_EVENT";

void enterChildDirectory() {
    wchar_t directory[4096] = {};
    ASSERT_GT(::GetEnvironmentVariableW(childDirectoryVariable, directory, 4096), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(directory));
}

// Run only as children of the tests below, each in a console of its own,
// where the control event reaches this process alone. Status 7 says the
// event did not end it.
TEST(Win32CommandGuardChild, DISABLED_GetsCtrlCWhileWriting) {
    enterChildDirectory();
    win32::endCommandOnControlEvents();
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print(std::string(100000, 'z'));
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ::Sleep(20000);
    ::TerminateProcess(::GetCurrentProcess(), 7);
}

TEST(Win32CommandGuardChild, DISABLED_GetsCtrlCWhileATableIsPutInPlace) {
    enterChildDirectory();
    win32::endCommandOnControlEvents();
    {
        const std::lock_guard<std::mutex> placing(win32::endingLock());
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        ::Sleep(500);
        test::writeFile("placed.txt", "the step under the lock ran to its end");
    }
    ::Sleep(20000);
    ::TerminateProcess(::GetCurrentProcess(), 7);
}

// The child's exit status; the child runs in a new console, so that the
// event it raises reaches no other process.
DWORD runChild(const TemporaryDirectory& dir, const wchar_t* test) {
    EXPECT_TRUE(::SetEnvironmentVariableW(childDirectoryVariable,
                                          test::pathOf(dir.path()).wstring().c_str()));
    wchar_t self[MAX_PATH] = {};
    EXPECT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    DWORD status = 0;
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                         nullptr, nullptr, &startup, &child)) {
        EXPECT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
        ::GetExitCodeProcess(child.hProcess, &status);
        ::CloseHandle(child.hThread);
        ::CloseHandle(child.hProcess);
    }
    ::SetEnvironmentVariableW(childDirectoryVariable, nullptr);
    return status;
}

TEST(Win32CommandGuard, CtrlCWhileWritingEndsWithTheStatusAndLeavesTheOldTable) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile("table.txt", "old"));
    EXPECT_EQ(runChild(dir, L"Win32CommandGuardChild.DISABLED_GetsCtrlCWhileWriting"),
              win32::controlEventExitStatus);
    EXPECT_EQ(test::readFile("table.txt"), "old");
    EXPECT_EQ(test::entryNames("."), std::vector<std::string>{"table.txt"});
}

TEST(Win32CommandGuard, CtrlCWaitsForATableBeingPutInPlace) {
    const TemporaryDirectory dir;
    EXPECT_EQ(runChild(dir, L"Win32CommandGuardChild.DISABLED_GetsCtrlCWhileATableIsPutInPlace"),
              win32::controlEventExitStatus);
    EXPECT_TRUE(test::pathExists("placed.txt"));
}

}  // namespace
}  // namespace orvantix
