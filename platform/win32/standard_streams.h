#pragma once
// The standard streams of the C runtime as the program needs them on
// Windows: bytes written and read as they are.

namespace orvantix::win32 {

// Puts standard input, output and error in binary mode, so a table or a
// picture sent to standard output keeps its bytes (no LF turned into CR LF,
// no end at 0x1A), as on every other system.
void useBinaryStandardStreams();

}  // namespace orvantix::win32
