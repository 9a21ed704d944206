#pragma once
// For tests of what permissions refuse, when the suite runs as root (CI does),
// whom no permission bit refuses: the test runs again in a child process as
// an unprivileged user, and its outcome there is the test's outcome here.

namespace orvantix::test {

#ifndef _WIN32
// The user the child runs as: nobody.
inline constexpr unsigned unprivilegedUser = 65534;

// Runs the current test again as unprivilegedUser, from a copy of this test
// program that user may run, and adds a failure here with the child's output
// when it fails there, is skipped there or cannot be run at all. For a test
// that found test::ignoresPermissions(); it ends its own body afterwards.
void runThisTestUnprivileged();
#endif

}  // namespace orvantix::test
