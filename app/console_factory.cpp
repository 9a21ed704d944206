#include "console_factory.h"

#if defined(ORVANTIX_SYSTEM_WIN32)
#include "platform/win32/command_guard.h"
#include "platform/win32/command_line.h"
#include "platform/win32/console.h"
#include "platform/win32/standard_streams.h"
#include "platform/win32/win32_system.h"
#else
#include "platform/posix/memory_settings.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/signal_cleanup.h"
#include "platform/posix/terminal_console.h"
#endif

namespace orvantix {

std::unique_ptr<System> makeSystem() {
#if defined(ORVANTIX_SYSTEM_WIN32)
    return std::make_unique<Win32System>();
#else
    return std::make_unique<PosixSystem>();
#endif
}

std::vector<std::string> programArguments(int argc, char** argv) {
#if defined(ORVANTIX_SYSTEM_WIN32)
    (void)argc;
    (void)argv;
    return win32::commandLineArguments();
#else
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

void prepareStandardStreams() {
#if defined(ORVANTIX_SYSTEM_WIN32)
    win32::useBinaryStandardStreams();
#endif
}

std::unique_ptr<SystemConsole> makeSystemConsole() {
#if defined(ORVANTIX_SYSTEM_WIN32)
    return std::make_unique<Win32Console>();
#else
    return std::make_unique<TerminalConsole>();
#endif
}

const SystemHelp& systemHelp() {
#if defined(ORVANTIX_SYSTEM_WIN32)
    return Win32Console::help;
#else
    return TerminalConsole::help;
#endif
}

void prepareProcess() {
#if !defined(ORVANTIX_SYSTEM_WIN32)
    keepFreedMemoryForReuse();
#endif
}

void prepareCommand() {
#if defined(ORVANTIX_SYSTEM_WIN32)
    win32::endCommandOnControlEvents();
#else
    removeTemporaryFileOnEndingSignals();
#endif
}

}  // namespace orvantix
