#include "platform/win32/command_guard.h"

#include "platform/win32/system_paths.h"

namespace orvantix::win32 {

namespace {

// Runs on a thread of its own: takes the lock the rename holds, and ends the
// process there, never to give the lock back. Nothing else is touched, so
// whatever the main thread was doing cannot be met half done.
BOOL WINAPI endOnControlEvent(DWORD event) {
    (void)event;
    endingLock().lock();
    ::TerminateProcess(::GetCurrentProcess(), controlEventExitStatus);
    return TRUE;
}

}  // namespace

void endCommandOnControlEvents() { (void)::SetConsoleCtrlHandler(endOnControlEvent, TRUE); }

}  // namespace orvantix::win32
