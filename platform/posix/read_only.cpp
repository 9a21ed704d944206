#include "platform/posix/read_only.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvantix {

bool userMayNotWrite(int dirFd, const char* name, mode_t mode) {
    if ((mode & 0222) == 0) return true;
    return ::faccessat(dirFd, name, W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

}  // namespace orvantix
