// Temporaries that a writer ended outright left beside a table: the next
// write of the same table removes those whose writer no longer runs, and
// nothing else.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/text_output_file.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::TemporaryDirectory;

// The number of a process that has run and ended; 0 when none could be started.
DWORD endedProcessNumber() {
    wchar_t command[] = L"cmd.exe /c exit";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &child))
        return 0;
    ::WaitForSingleObject(child.hProcess, 60000);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return child.dwProcessId;
}

bool makeFile(const std::string& name, DWORD attributes) {
    return test::writeFile(name, "left") &&
           ::SetFileAttributesW(test::pathOf(name).wstring().c_str(), attributes);
}

TEST(Win32StaleTemporaries, TheNextWriteOfTheTableRemovesThoseOfEndedWriters) {
    const TemporaryDirectory dir;
    const DWORD ended = endedProcessNumber();
    ASSERT_NE(ended, 0u);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(::GetCurrentProcessId());
    const std::string stale = ".t.txt." + dead + ".AbCd9Z";
    const std::vector<std::string> kept = {
        ".t.txt." + alive + ".GhIjKl",  // its writer runs
        ".u.txt." + dead + ".AbCdEf",   // another table's
        ".t.txt." + dead + ".AbCdE",    // not of the form
    };
    ASSERT_TRUE(makeFile(stale, FILE_ATTRIBUTE_HIDDEN));
    for (const std::string& name : kept) ASSERT_TRUE(makeFile(name, FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(makeFile(".t.txt." + dead + ".Visibl", FILE_ATTRIBUTE_NORMAL));

    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "t.txt"));
    out.print("table");
    ASSERT_TRUE(out.close());

    EXPECT_FALSE(test::pathExists(stale));
    for (const std::string& name : kept) EXPECT_TRUE(test::pathExists(name)) << name;
    EXPECT_EQ(test::readFile("t.txt"), "table");
}

}  // namespace
}  // namespace orvantix
