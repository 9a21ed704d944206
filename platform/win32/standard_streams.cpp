#include "platform/win32/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace orvantix::win32 {

// A stream with no handle behind it (a program started without one) keeps
// its mode: the C runtime refuses the change and nothing is written there.
void useBinaryStandardStreams() {
    for (std::FILE* stream : {stdin, stdout, stderr})
        (void)::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace orvantix::win32
