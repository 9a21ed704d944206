#include "shell/conversion_run.h"

#include <string>
#include <string_view>

#include "bitmap/pixel_reader.h"
#include "conversion/picture_conversion.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/file_numbers.h"
#include "platform/core/fixed_field.h"
#include "platform/core/text_output_file.h"
#include "platform/core/text_rules.h"
#include "shell/format_menu.h"
#include "shell/program_state.h"
#include "shell/screen_parts.h"

namespace orvantix {

namespace {

constexpr std::string_view headerLine =
    ">>>>>>>>>>>>>>>>>>>>>>>>>>>> Converting in progress <<<<<<<<<<<<<<<<<<<<<<<<<<<<";
constexpr std::string_view destinationCaption = "Destination:                                   ";
constexpr int destinationIndent = 33;
static_assert(headerLine.size() == 80 && destinationIndent + destinationCaption.size() == 80);

constexpr std::string_view doneText = "!!! Done !!!";
constexpr std::string_view bytesWrittenText = " bytes written";
constexpr std::string_view notWrittenStart = "!!! Not written: ";
constexpr std::string_view notWrittenEnd = " !!!";

constexpr int screenWidth = 80;
constexpr int progressRow = 15;
constexpr int resultRow = 16;
constexpr int detailRow = 18;
constexpr int noteRow = 20;
constexpr long double barSteps = 30.0L;
constexpr int resultPauseMs = 3000;

// The 60-character bar: 29 blanks, 29 "=", ">" and a closing NUL; a bar of
// length n shows its last n characters.
const FixedField& progressBarTemplate() {
    static const FixedField bar = [] {
        FixedField field(60);
        field.assign(std::string(29, ' ') + std::string(29, '=') + ">");
        return field;
    }();
    return bar;
}

// The width of the destination line, so that it and the ending fill at most one row.
int destinationWidth(OutputFormat format) {
    return screenWidth - static_cast<int>(textLength(destinationEnding(format)));
}

void drawConversionScreen(ProgramState& state, OutputFormat format) {
    ConsoleScreen& screen = state.screen;
    const ScreenDrawing drawing(screen);
    screen.setColor(colours::lightRed, colours::black);
    screen.clear();
    printTitleBanner(screen);
    screen.print(headerLine);
    screen.newLine();
    printSourceRows(screen, state.system.currentDirectory(), state.selectedName,
                    {colours::lightRed, colours::lightGreen, colours::black});
    printCaptionedName(screen,
                       {destinationIndent, colours::yellow, destinationCaption, colours::yellow,
                        colours::lightBlue, colours::black},
                       state.selectedName, destinationWidth(format));
    screen.print(destinationEnding(format));
    screen.newLine();
    screen.newLine();
}

// The bar of a row: the last n characters of the template, n = row / (height /
// 30) half to even, which never falls from one row to the next and is 30 on the
// last row.
std::string progressBar(unsigned row, unsigned height) {
    const long long n = roundHalfEven(static_cast<long double>(row) /
                                      (static_cast<long double>(height) / barSteps));
    return lastChars(progressBarTemplate().text(), n);
}

// "0%" and the bar of a row, printed as one text: the bar follows "0%" on the
// same row, so the cells and the cursor are those of the two printed in turn.
std::string progressText(unsigned row, unsigned height) { return "0%" + progressBar(row, height); }

// The progress row as the last redraw left it, so that a redraw changes only
// what differs: the bar and "100%" in full when the row's text is new, and
// otherwise the bar's last character and the "%" printed where they stand,
// which leaves every cell and the cursor as a full redraw would. On the last
// rows the bar's last cell lies under the "1" of "100%", so both are printed
// again there, as a full redraw changes that cell twice.
class ProgressRow {
public:
    explicit ProgressRow(const BitmapInfo& info) : width_(info.width), height_(info.height) {}

    // After the pixel that makes written pixels in all: the bar of its row.
    void redrawAfter(ConsoleScreen& screen, std::uint32_t written) {
        if (written > rowEnd_) [[unlikely]]
            beginRow();
        if (fresh_) [[unlikely]] {
            drawWhole(screen);
            return;
        }
        screen.locate(progressRow, barEnd_);
        screen.print(std::string_view(&barLast_, 1));
        if (barEnd_ >= percentColumn) [[unlikely]] {
            screen.locate(progressRow, percentColumn);
            screen.print(percentText);
            return;
        }
        screen.locate(progressRow, percentEnd);
        screen.print(percentLast);
    }

private:
    static constexpr int barColumn = 24;
    static constexpr int percentColumn = 55;
    static constexpr std::string_view percentText = "100%";
    static constexpr int percentEnd = percentColumn + static_cast<int>(percentText.size()) - 1;
    static constexpr std::string_view percentLast = percentText.substr(percentText.size() - 1);

    // The next row's text; one unlike the last drawn is drawn whole next.
    // Kept out of line, so the redraw of every pixel stays short.
    [[gnu::noinline]] void beginRow() {
        ++row_;
        rowEnd_ += width_;
        std::string text = progressText(row_, height_);
        if (text == drawn_) return;
        drawn_ = std::move(text);
        fresh_ = true;
        barEnd_ = barColumn + static_cast<int>(drawn_.size()) - 1;
        barLast_ = drawn_.back();
    }

    [[gnu::noinline]] void drawWhole(ConsoleScreen& screen) {
        fresh_ = false;
        screen.locate(progressRow, barColumn);
        screen.print(drawn_);
        screen.locate(progressRow, percentColumn);
        screen.print(percentText);
    }

    std::uint16_t width_;
    std::uint16_t height_;
    unsigned row_ = 0;
    std::uint32_t rowEnd_ = 0;  // the pixel count at the end of row_
    std::string drawn_;
    bool fresh_ = false;
    int barEnd_ = barColumn;  // the column of the bar's last character
    char barLast_ = ' ';
};

// Prints text on row so that it stands centred there (a tie to the left).
void printCentredAt(ConsoleScreen& screen, int row, const std::string& text) {
    const int length = static_cast<int>(textLength(text));
    screen.locate(row, 1 + (screenWidth - length) / 2);
    screen.print(text);
}

void showDone(ConsoleScreen& screen, std::uint32_t bytesWritten) {
    screen.setColor(colours::white, colours::lightRed);
    screen.locate(resultRow, 35);
    screen.print(doneText);
    screen.newLine();
    screen.setColor(colours::lightRed, colours::white);
    screen.locate(detailRow, 32);
    screen.printUnsigned(bytesWritten, 32);
    screen.print(bytesWrittenText);
    screen.newLine();
}

// In place of the success lines and in their colours: what failed, and which
// file stayed as it was (the end of a long name, like the destination line),
// that there was none to keep, or that a rewrite in place broke off.
void showNotWritten(ConsoleScreen& screen, const DataFileResult& result,
                    const std::string& destination) {
    const long long reasonRoom = screenWidth - static_cast<long long>(notWrittenStart.size()) -
                                 static_cast<long long>(notWrittenEnd.size());
    const std::string_view note = oldTableNote(result);
    const long long nameRoom = screenWidth - static_cast<long long>(note.size());
    screen.setColor(colours::white, colours::lightRed);
    printCentredAt(screen, resultRow,
                   std::string(notWrittenStart) +
                       firstChars(failureText(result.failure), reasonRoom) +
                       std::string(notWrittenEnd));
    screen.newLine();
    screen.setColor(colours::lightRed, colours::white);
    printCentredAt(screen, detailRow,
                   result.hadTable ? shownText(lastChars(destination, nameRoom)) + std::string(note)
                                   : std::string(noTableWrittenText));
    screen.newLine();
}

void showRanShort(ConsoleScreen& screen) {
    screen.setColor(colours::lightGrey, colours::black);
    printCentredAt(screen, noteRow, std::string(ranShortNote));
    screen.newLine();
}

}  // namespace

// Nothing is read from the keyboard and nothing cancels the run; keys typed
// meanwhile end the closing pause and then reach the browser.
void runConversion(ProgramState& state, OutputFormat format, const BitmapInfo& info) {
    ConsoleScreen& screen = state.screen;
    // The header check has accepted the file, so it is open; should it not
    // be, every pixel is black rather than read from anywhere.
    AcceptedPicture picture{info, state.files.reader(state.bitmapFileNumber), {}};
    if (picture.bitmap == nullptr) picture.words.assign(std::size_t{info.width} * info.height, 0);
    PictureSource source(picture);

    drawConversionScreen(state, format);
    screen.setColor(colours::lightRed, colours::black);

    ProgressRow progress(info);
    const auto drawAfterPixel = [&](std::uint32_t written) {
        progress.redrawAfter(screen, written);
    };
    const std::string destination = state.selectedName + std::string(destinationEnding(format));
    const TableWriting writing =
        writeTable(source, tableFile(state.system, destination),
                   TableRequest{format, state.selectedName, state.clock}, drawAfterPixel);
    state.files.close(state.bitmapFileNumber);

    {
        const ScreenDrawing drawing(screen);
        if (writing.result.complete()) {
            showDone(screen, writing.result.bytesWritten);
        } else {
            showNotWritten(screen, writing.result, destination);
        }
        if (writing.ranShort) showRanShort(screen);
    }
    screen.pause(resultPauseMs);
}

}  // namespace orvantix
