#include "platform/win32/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/win32/rules/wide_text.h"

namespace orvantix::win32 {

// A stream with no handle behind it (a program started without one) keeps
// its mode: the C runtime refuses the change and nothing is written there.
void useBinaryStandardStreams() {
    for (std::FILE* stream : {stdin, stdout, stderr})
        (void)::_setmode(::_fileno(stream), _O_BINARY);
}

namespace {

// The console behind stream, or none when it leads to a file, a pipe or nothing.
HANDLE consoleOf(std::FILE* stream) {
    const int number = ::_fileno(stream);
    if (number < 0) return INVALID_HANDLE_VALUE;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(number));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return INVALID_HANDLE_VALUE;
    return handle;
}

// Writes text to the console in pieces the console takes at a call; the
// units written, all of them unless the console stopped taking them.
std::size_t writeToConsole(HANDLE console, std::u16string_view text) {
    constexpr std::size_t piece = 8192;
    std::size_t done = 0;
    while (done < text.size()) {
        const DWORD asked = static_cast<DWORD>(std::min(text.size() - done, piece));
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.data() + done, asked, &written, nullptr) || written == 0)
            break;
        done += written;
    }
    return done;
}

bool writeBytes(std::FILE* stream, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace

bool writeTextToStream(std::FILE* stream, std::string_view utf8) {
    const HANDLE console = consoleOf(stream);
    if (console == INVALID_HANDLE_VALUE) return writeBytes(stream, utf8);
    std::fflush(stream);
    const std::u16string wide = wideFromUtf8(utf8);
    const std::size_t written = writeToConsole(console, wide);
    if (written == 0 && !wide.empty()) return writeBytes(stream, utf8);
    return written == wide.size();
}

}  // namespace orvantix::win32
