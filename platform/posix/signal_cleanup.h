#pragma once
// A temporary file that must not outlive the program: when a signal ends the
// program, the terminal session's handler removes it.

#include <string>

namespace orvantix {

// Remembers the entry name in the directory open as directoryFd (at most one
// file at a time) for removal on a fatal signal. The directory handle, not a
// path, finds it, so the depth of the directory and the current directory at
// the moment of the signal do not matter. The caller keeps directoryFd open
// until releaseTemporaryFile.
void registerTemporaryFile(int directoryFd, const std::string& name);
// Forgets it again, once the file has been renamed or removed.
void releaseTemporaryFile();
// Unlinks the remembered file, if any. Async-signal-safe: for signal handlers.
void removeTemporaryFileNow() noexcept;
// For a run without the terminal session (the commands): Ctrl+C, SIGTERM,
// SIGHUP or SIGQUIT remove the remembered file, then end the program as the
// signal would have. A signal the program started with ignored stays ignored.
// SIGXFSZ is ignored, so that a file-size limit fails the write (EFBIG), which
// the writer reports and cleans up after, instead of ending the program there.
void removeTemporaryFileOnEndingSignals();
// Creates name in the directory directoryFd for writing, never an existing
// file (O_EXCL), readable by its owner alone (0600), and remembers it for removal, with every signal held back in
// between: no signal can find the file made but not yet remembered. The
// descriptor, or -1 with errno as the open left it.
int createTemporaryFile(int directoryFd, const std::string& name);

// Gives the unnamed file open as fd (O_TMPFILE) the name in the directory
// directoryFd and remembers it for removal, with every signal held back in
// between, as createTemporaryFile does. False with errno as the link left it.
bool nameTemporaryFile(int fd, int directoryFd, const std::string& name);

}  // namespace orvantix
