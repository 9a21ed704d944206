#include "support/real_system.h"

#if defined(_WIN32)
#include "platform/win32/win32_system.h"
#else
#include "platform/posix/posix_system.h"
#endif

namespace orvantix::test {

System& realSystem() {
#if defined(_WIN32)
    static Win32System system;
#else
    static PosixSystem system;
#endif
    return system;
}

}  // namespace orvantix::test
