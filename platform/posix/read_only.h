#pragma once
// The one read-only rule of the POSIX backend, for the directory search and the
// replacing output file alike.

#include <sys/types.h>

namespace orvantix {

// Whether the user may not write the file name (looked up from the directory
// dirFd, or AT_FDCWD) whose mode is mode: no write permission for this user,
// or no write bit at all, which even root, who passes every permission check,
// should see as read-only.
bool userMayNotWrite(int dirFd, const char* name, mode_t mode);

}  // namespace orvantix
