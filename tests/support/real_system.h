#pragma once
// The system the tests run on, as the program makes it.

#include "platform/core/system.h"

namespace orvantix::test {

// The backend's System of this build (POSIX or Windows), one for all tests.
System& realSystem();

}  // namespace orvantix::test
