// The replacing table on Windows: a hidden temporary beside the destination,
// marked for deletion by the system until complete, renamed over the
// destination through its handle; read-only and busy destinations refused.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/text_output_file.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::entryNames;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

DWORD attributesOf(const std::string& name) {
    return ::GetFileAttributesW(test::pathOf(name).wstring().c_str());
}

bool writeTable(const std::string& name, const std::string& text) {
    TextOutputFile out;
    if (!out.create(test::realSystem(), name)) return false;
    out.print(text);
    return out.close();
}

TEST(Win32Replacement, TheFinishedTableTakesThePlaceWithoutTheTemporarysHiddenMark) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeTable("new.txt", "first"));
    EXPECT_EQ(readFile("new.txt"), "first");
    EXPECT_EQ(attributesOf("new.txt") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_NE(attributesOf("new.txt") & FILE_ATTRIBUTE_ARCHIVE, 0u);
    ASSERT_TRUE(writeTable("new.txt", "second"));
    EXPECT_EQ(readFile("new.txt"), "second");
    EXPECT_EQ(attributesOf("new.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"new.txt"});
}

TEST(Win32Replacement, AReplacedTableKeepsItsOwnHiddenAndSystemMarks) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("kept.txt", "old"));
    ASSERT_TRUE(::SetFileAttributesW(L"kept.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(writeTable("kept.txt", "new"));
    EXPECT_EQ(readFile("kept.txt"), "new");
    EXPECT_EQ(attributesOf("kept.txt") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

TEST(Win32Replacement, TheTemporaryIsHiddenBesideTheDestinationWhileItIsWritten) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print(std::string(20000, 'x'));
    const auto during = entryNames(".");
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".table.txt." + std::to_string(::GetCurrentProcessId()) + ".", 0), 0u)
        << during[0];
    EXPECT_NE(attributesOf(during[0]) & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

TEST(Win32Replacement, AnAbandonedTableLeavesTheOldOneAndNoTemporary) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "old"));
    {
        TextOutputFile out;
        ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
        out.print(std::string(50000, 'y'));
    }
    EXPECT_EQ(readFile("table.txt"), "old");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

TEST(Win32Replacement, AReadOnlyTableIsRefusedBeforeAnythingIsMade) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "old"));
    ASSERT_TRUE(test::setReadOnly("table.txt", true));
    TextOutputFile out;
    EXPECT_FALSE(out.create(test::realSystem(), "table.txt"));
    EXPECT_EQ(out.failure(), OutputFailure::writeProtected);
    EXPECT_TRUE(out.destinationExisted());
    EXPECT_EQ(readFile("table.txt"), "old");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

// Made read-only while the table was written: still refused at the end,
// which the rename alone would not do everywhere.
TEST(Win32Replacement, ATableMadeReadOnlyMeanwhileIsNotReplaced) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "old"));
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print("new");
    ASSERT_TRUE(test::setReadOnly("table.txt", true));
    EXPECT_FALSE(out.close());
    EXPECT_EQ(out.failure(), OutputFailure::writeProtected);
    EXPECT_EQ(readFile("table.txt"), "old");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

TEST(Win32Replacement, ATableAnotherProgramHoldsOpenIsKeptAndTheReasonNamed) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "old"));
    const HANDLE holder = ::CreateFileW(L"table.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print("new");
    EXPECT_FALSE(out.close());
    EXPECT_EQ(out.failure(), OutputFailure::inUse);
    EXPECT_EQ(failureText(out.failure()), "the file is in use by another program");
    ::CloseHandle(holder);
    EXPECT_EQ(readFile("table.txt"), "old");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

TEST(Win32Replacement, ADirectoryOfTheNameIsNotReplaced) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("table.txt"));
    TextOutputFile out;
    EXPECT_FALSE(out.create(test::realSystem(), "table.txt"));
    EXPECT_EQ(out.failure(), OutputFailure::notReplaced);
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

constexpr wchar_t childDirectoryVariable[] = L"ORVANTIX_TEST_TERMINATED_WRITER";

// Run only as the child of the test below: starts a table in the directory it
// is given, writes half of it and is ended at once, as Ctrl+C, a closed
// window or the task manager would end it.
TEST(Win32ReplacementChild, DISABLED_IsEndedWhileWriting) {
    wchar_t directory[4096] = {};
    ASSERT_GT(::GetEnvironmentVariableW(childDirectoryVariable, directory, 4096), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(directory));
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print(std::string(100000, 'z'));
    ::TerminateProcess(::GetCurrentProcess(), 7);
}

TEST(Win32Replacement, TheSystemRemovesTheTemporaryOfAProgramEndedWhileWriting) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "old"));
    ASSERT_TRUE(::SetEnvironmentVariableW(childDirectoryVariable,
                                          test::pathOf(dir.path()).wstring().c_str()));
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests "
                           L"--gtest_filter=Win32ReplacementChild.DISABLED_IsEndedWhileWriting";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &child));
    ASSERT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ::SetEnvironmentVariableW(childDirectoryVariable, nullptr);
    EXPECT_EQ(status, 7u) << "the child was ended while writing";
    EXPECT_EQ(readFile("table.txt"), "old");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
}

}  // namespace
}  // namespace orvantix
