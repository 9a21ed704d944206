#pragma once
// The one place that knows which system the program was built for.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/system.h"
#include "platform/core/system_console.h"

namespace orvantix {

// The files, directories and clock of the system this build is for.
std::unique_ptr<System> makeSystem();

// The program's arguments after its name, in UTF-8: argv as it is where names
// are bytes, the system's own UTF-16 command line converted once on Windows.
std::vector<std::string> programArguments(int argc, char** argv);

// Sets up the standard streams before anything is read or written there:
// on Windows they carry bytes as they are, as they do elsewhere.
void prepareStandardStreams();

// The console of the system this build is for, not yet opened.
std::unique_ptr<SystemConsole> makeSystemConsole();

// The help text's paragraphs about the system's keys, signals, exit statuses
// and environment.
const SystemHelp& systemHelp();

// Whatever the system's backend sets for the whole process before the
// program runs, such as how freed memory is kept.
void prepareProcess();

// What the system's backend sets before a command that writes files runs:
// a signal (on Windows a control event) that ends it leaves no temporary
// file behind and the older table as it was.
void prepareCommand();

}  // namespace orvantix
