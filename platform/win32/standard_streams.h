#pragma once
// The standard streams of the C runtime as the program needs them on
// Windows: bytes written and read as they are, and text written as a
// console reads it.

#include <cstdio>
#include <string_view>

namespace orvantix::win32 {

// Puts standard input, output and error in binary mode, so a table or a
// picture sent to standard output keeps its bytes (no LF turned into CR LF,
// no end at 0x1A), as on every other system.
void useBinaryStandardStreams();

// Writes UTF-8 text to stream: to a console as its UTF-16 (WriteConsoleW,
// after what the stream holds is flushed), so every name reads right in any
// code page; to a file or a pipe, or where the console refuses it, the bytes
// themselves. True when all of it went.
bool writeTextToStream(std::FILE* stream, std::string_view utf8);

}  // namespace orvantix::win32
