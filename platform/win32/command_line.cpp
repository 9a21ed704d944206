#include "platform/win32/command_line.h"

#include <windows.h>
// shellapi.h needs the types windows.h declares.
#include <shellapi.h>

#include "platform/win32/rules/wide_text.h"
#include "platform/win32/system_paths.h"

namespace orvantix::win32 {

// The narrow argv of the C runtime holds the names in the ANSI code page,
// which cannot hold every name; the wide command line holds them all.
std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (words == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(ownText(words[i])));
    ::LocalFree(words);
    return arguments;
}

}  // namespace orvantix::win32
