#pragma once
// The console half of a system backend: takes the system's console for the
// program, gives the screens a ConsoleDevice on it, and gives it back. app/
// makes the one of the system it was built for.

#include <string>
#include <string_view>

#include "platform/core/console_screen.h"

namespace orvantix {

// The paragraphs of the help text that differ by system, each whole lines
// ending with a line end: what the system's keys and signals do to the
// program, the exit statuses with the reasons the program may refuse to start,
// and the environment the console reads ("" when it reads none). The examples
// are written as the system's users type them: the program's name, the
// separator in paths, a folder of pictures to start in, and the closing line
// that says where the full manual is.
struct SystemHelp {
    std::string_view keys;
    std::string_view exitStatus;
    std::string_view environment;
    std::string_view program;
    char separator;
    std::string_view pictureFolder;
    std::string_view manual;
};

class SystemConsole {
public:
    virtual ~SystemConsole() = default;
    // Takes the console; false, with the reason, when the program cannot run
    // on it (then nothing is changed).
    virtual bool open(std::string& error) = 0;
    // The device the screens draw on; valid from a successful open to close.
    virtual ConsoleDevice& device() = 0;
    // Shows screen one last time and gives the console back as it was.
    virtual void close(const ConsoleScreen& screen) = 0;
};

}  // namespace orvantix
