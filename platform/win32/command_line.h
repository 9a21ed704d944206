#pragma once
// The program's arguments as Windows gives them: the UTF-16 command line,
// split by the system's own rules and turned into UTF-8 once.

#include <string>
#include <vector>

namespace orvantix::win32 {

// The arguments after the program's name, each in UTF-8; none when the
// system cannot split its command line.
std::vector<std::string> commandLineArguments();

}  // namespace orvantix::win32
