#pragma once
// The one record that lives for the whole run, and the services it draws on.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/console_screen.h"
#include "platform/core/directory_lister.h"
#include "platform/core/file_numbers.h"
#include "platform/core/system.h"
#include "shell/header_probes.h"

namespace orvantix {

struct ProgramState {
    // The screens draw on screen and reach files, directories and the time
    // through system; clock gives the tables' label stamps.
    ProgramState(ConsoleScreen& screen, System& system, LocalTimeSource clock)
        : screen(screen), system(system), clock(std::move(clock)) {}

    std::uint16_t selectedIndex = 1;
    std::uint16_t entryCount = 0;
    std::string selectedName;
    bool selectedIsDirectory = false;
    int bitmapFileNumber = 0;

    ConsoleScreen& screen;
    System& system;
    LocalTimeSource clock;
    FileNumbers files{system};
    DirectoryLister lister{system};
    HeaderProbes probes{system};
};

}  // namespace orvantix
