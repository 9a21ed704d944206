#pragma once
// A temporary file that must not outlive the program: when a signal ends the
// program, the terminal session's handler removes it.

#include <string>

namespace orvantix {

// Remembers path (at most one at a time) for removal on a fatal signal.
void registerTemporaryFile(const std::string& path);
// Forgets it again, once the file has been renamed or removed.
void releaseTemporaryFile();
// Unlinks the remembered file, if any. Async-signal-safe: for signal handlers.
void removeTemporaryFileNow() noexcept;
// Creates path for writing, never an existing file (O_EXCL), and remembers
// removalPath for removal, with every signal held back in between: no signal
// can find the file made but not yet remembered. The descriptor, or -1 with
// errno as the open left it.
int createTemporaryFile(const std::string& path, const std::string& removalPath);

}  // namespace orvantix
