// The header probe and the header check on arbitrary bytes. The file holds the
// input as it is; the expected verdicts come from the bytes directly, a read
// past the end counting as 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bitmap/header_reader.h"
#include "fuzz_support.h"
#include "platform/core/console_screen.h"
#include "platform/core/file_numbers.h"
#include "platform/core/scripted_device.h"
#include "platform/core/text_rules.h"
#include "platform/posix/posix_system.h"
#include "shell/refusal_overlay.h"

namespace orvantix::fuzz {

namespace {

constexpr int fileNumber = 7;
constexpr int refusalPauseMs = 1000;
constexpr int messageRow = 4;  // three line ends from row 1

struct Bytes {
    std::string_view data;
    std::uint8_t at(std::size_t offset) const {
        return offset < data.size() ? static_cast<std::uint8_t>(data[offset]) : 0;
    }
    std::uint16_t word(std::size_t offset) const {
        return static_cast<std::uint16_t>(at(offset) | at(offset + 1) << 8);
    }
    std::uint32_t dword(std::size_t offset) const {
        return word(offset) | std::uint32_t{word(offset + 2)} << 16;
    }
};

bool recognised(const Bytes& b) {
    return b.at(0) == 'B' && b.at(1) == 'M' && b.at(14) == 40 && b.at(26) == 1;
}

// The first failing test in the order of the check, and where reading stops.
struct Verdict {
    std::optional<Refusal> refusal;
    std::uint64_t stopOffset = 29;
};

Verdict expectedVerdict(const Bytes& b) {
    if (b.at(0) != 'B') return {Refusal::format, 1};
    if (b.at(1) != 'M') return {Refusal::format, 2};
    if (b.at(14) != 40) return {Refusal::format, 15};
    const std::uint16_t width = b.word(18);
    const std::uint16_t height = b.word(22);
    if (width < 1 || width > 176 || height < 1 || height > 132) return {Refusal::size, 24};
    if (b.at(26) != 1) return {Refusal::format, 27};
    if (b.at(28) != 24) return {Refusal::bitCount, 29};
    return {std::nullopt, 29};
}

std::string describe(const BitmapInfo& info) {
    return std::to_string(info.width) + "x" + std::to_string(info.height) + "x" +
           std::to_string(info.bitCount) + "@" + std::to_string(info.pixelDataOffset);
}

void checkProbe(const Bytes& b, const std::string& fileName) {
    PosixSystem system;
    FileNumbers files(system);
    const BitmapInfo probed = probeBitmap(files, fileNumber, fileName);
    BitmapInfo expected;
    if (recognised(b)) expected = BitmapInfo{b.word(18), b.word(22), b.at(28), 0};
    if (probed != expected)
        fail("probe gave " + describe(probed) + ", the bytes say " + describe(expected));
    require(files.isFree(fileNumber), "the probe left its file open");
}

// A cleared screen in known colours, so a refusal is the only thing on it.
void checkScreenAfterRefusal(const ConsoleScreen& screen, Refusal refusal, std::uint8_t bitCount) {
    const std::size_t indent = refusal == Refusal::format ? 25 : 16;
    std::string shown = std::string(indent, ' ');
    if (refusal == Refusal::bitCount) shown += std::to_string(bitCount);
    shown += refusalMessage(refusal);
    const std::string expectedRow = shown + std::string(80 - shown.size(), ' ');
    for (int row = 1; row <= ConsoleScreen::rows; ++row) {
        const std::string text = screen.rowText(row);
        if (row == messageRow) {
            if (text != expectedRow) fail("refusal row reads \"" + text + "\"");
        } else {
            if (text != std::string(80, ' '))
                fail("row " + std::to_string(row) + " holds \"" + text + "\" after a refusal");
        }
    }
    for (std::size_t column = 1; column <= shown.size(); ++column) {
        const ScreenCell& cell = screen.cell(messageRow, static_cast<int>(column));
        const bool message = column > indent;
        if (cell.fg != (message ? 12 : 0) || cell.bg != (message ? 1 : 0))
            fail("refusal cell " + std::to_string(column) + " has colours " +
                 std::to_string(cell.fg) + " on " + std::to_string(cell.bg));
    }
    if (screen.cursorRow() != messageRow + 1 || screen.cursorColumn() != 1)
        fail("the refusal left the cursor at " + std::to_string(screen.cursorRow()) + "," +
             std::to_string(screen.cursorColumn()));
    for (const Refusal other : {Refusal::size, Refusal::bitCount, Refusal::format}) {
        if (other == refusal) continue;
        for (int row = 1; row <= ConsoleScreen::rows; ++row)
            require(screen.rowText(row).find(refusalMessage(other)) == std::string::npos,
                    "a second refusal message on the screen");
    }
}

void checkChosen(const Bytes& b, const std::string& fileName) {
    PosixSystem system;
    FileNumbers files(system);
    files.open(fileName, fileNumber);
    ByteReader* reader = files.reader(fileNumber);
    require(reader != nullptr, "the bitmap would not open");
    ScriptedDevice device;
    ConsoleScreen screen(device);
    screen.setColor(7, 0);
    screen.clear();
    const std::int64_t before = device.nowMs();
    const std::optional<BitmapInfo> accepted = checkChosenBitmap(*reader, screen);
    const Verdict verdict = expectedVerdict(b);
    const std::uint64_t stop = std::min<std::uint64_t>(verdict.stopOffset, b.data.size());
    if (reader->position() != stop)
        fail("the check stopped reading at " + std::to_string(reader->position()) + ", not " +
             std::to_string(stop));
    require(!files.isFree(fileNumber), "the check closed the file it was given");
    if (!verdict.refusal) {
        require(accepted.has_value(), "a header that passes every test was refused");
        const BitmapInfo expected{b.word(18), b.word(22), 24, b.dword(10)};
        if (*accepted != expected)
            fail("accepted as " + describe(*accepted) + ", the bytes say " + describe(expected));
        require(reader->position() == 29, "an accepted check left the reader elsewhere than 29");
        require(device.nowMs() == before, "an accepted check paused");
        for (int row = 1; row <= ConsoleScreen::rows; ++row)
            require(screen.rowText(row) == std::string(80, ' '), "an accepted check printed");
        return;
    }
    require(!accepted.has_value(), "a header failing a test was accepted");
    if (device.nowMs() - before != refusalPauseMs)
        fail("the refusal pause took " + std::to_string(device.nowMs() - before) + " ms");
    checkScreenAfterRefusal(screen, *verdict.refusal, b.at(28));
}

}  // namespace

}  // namespace orvantix::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvantix::fuzz::createPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvantix;
    using namespace orvantix::fuzz;
    const Bytes bytes{std::string_view(reinterpret_cast<const char*>(data), size)};
    const std::string fileName = privateDirectory() + "/header.bmp";
    writeWholeFile(fileName, bytes.data);
    checkProbe(bytes, fileName);
    checkChosen(bytes, fileName);
    return 0;
}
