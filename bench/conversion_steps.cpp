#include "conversion_steps.h"

#include <string>

#include "conversion/picture_conversion.h"
#include "platform/core/console_screen.h"
#include "platform/core/file_numbers.h"
#include "platform/core/scripted_device.h"
#include "shell/conversion_run.h"
#include "shell/program_state.h"
#include "support/program_fixture.h"
#include "support/real_system.h"
#include "writers/data_file_writer.h"

namespace orvantix::bench {

LimitStamp fixtureStamp() {
    const LocalTime t = test::fixtureTime();
    return LimitStamp{t.month, t.day, t.year, t.hour, t.minute, t.second};
}

std::uint32_t convertCore(int format) {
    ByteReader reader;
    if (!reader.open(test::realSystem(), pictureName)) return 0;
    PictureVerdict verdict = checkBitmap(reader);
    PictureSource source(verdict.picture);
    const TableWriting writing =
        writeTable(source, tableFile(test::realSystem(), dataFileName(format)),
                   TableRequest{*formatOfMenuEntry(format), pictureName, test::fixtureTime});
    reader.close();
    return writing.result.complete() ? writing.result.bytesWritten : 0;
}

struct ConsoleModelRun::Parts {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    ProgramState program{screen, test::realSystem(), test::fixtureTime};
};

ConsoleModelRun::ConsoleModelRun() : parts_(std::make_unique<Parts>()) {
    parts_->program.bitmapFileNumber = parts_->program.files.freeFileNumber();
    parts_->program.selectedName = pictureName;
}

ConsoleModelRun::~ConsoleModelRun() = default;

std::uint32_t ConsoleModelRun::convert(int format) {
    ProgramState& program = parts_->program;
    program.files.open(pictureName, program.bitmapFileNumber);
    ByteReader* reader = program.files.reader(program.bitmapFileNumber);
    if (reader == nullptr) return 0;
    const PictureVerdict verdict = checkBitmap(*reader);
    runConversion(program, *formatOfMenuEntry(format), verdict.picture.info);
    const std::string shown = parts_->screen.rowText(18);
    if (shown.find(" bytes written") == std::string::npos) return 0;
    return static_cast<std::uint32_t>(std::stoul(shown.substr(shown.find_first_not_of(' '))));
}

std::string dataFileName(int format) {
    return std::string(pictureName) + std::string(destinationEnding(*formatOfMenuEntry(format)));
}

}  // namespace orvantix::bench
