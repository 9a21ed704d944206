#pragma once
// The system's own words for an error code, as the program prints them, and
// which codes mean that a name is not there.

#include <windows.h>

#include <string>

namespace orvantix::win32 {

// The system's message for error in UTF-8, its line end and final full stop
// dropped; "error N" when the system has none.
std::string systemMessage(DWORD error);

// Whether error says that a name leads to nothing: no such file, directory,
// drive or share, or no name the system could take.
bool meansNotFound(DWORD error);

}  // namespace orvantix::win32
