#include "tables/table_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/text_rules.h"
#include "tables/table_layout.h"
#include "writers/label_name.h"

namespace orvantix {

namespace {

enum class LineEnd { crLf, lf, cr, none };

struct Line {
    std::string_view text;
    LineEnd end = LineEnd::crLf;
    std::size_t number = 0;
};

// Hands out the lines of a text one by one; a line ends at CR LF, or at a lone
// CR or LF, which the reading reports. The next CR and the next LF are each
// found once and kept until the lines pass them, so every byte is searched at
// most once for each of the two whatever the line ends are.
class LineCursor {
public:
    explicit LineCursor(std::string_view text)
        : text_(text), nextCr_(text.find('\r')), nextLf_(text.find('\n')) {}

    bool atEnd() const { return position_ >= text_.size(); }
    // The number the next line gets, and the one a missing line is reported at.
    std::size_t nextNumber() const { return number_ + 1; }

    Line next() {
        Line line;
        line.number = ++number_;
        const std::size_t end = std::min(nextOf('\r', nextCr_), nextOf('\n', nextLf_));
        if (end == std::string_view::npos) {
            line.text = text_.substr(position_);
            line.end = LineEnd::none;
            position_ = text_.size();
            return line;
        }
        line.text = text_.substr(position_, end - position_);
        if (text_[end] == '\n') {
            line.end = LineEnd::lf;
            position_ = end + 1;
        } else if (end + 1 < text_.size() && text_[end + 1] == '\n') {
            line.end = LineEnd::crLf;
            position_ = end + 2;
        } else {
            line.end = LineEnd::cr;
            position_ = end + 1;
        }
        return line;
    }

private:
    // The first byte at or after the position, searched for again only once
    // the lines have passed the one kept (npos, once found, stays true).
    std::size_t nextOf(char byte, std::size_t& kept) {
        if (kept != std::string_view::npos && kept < position_) kept = text_.find(byte, position_);
        return kept;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t number_ = 0;
    // The next CR and LF at or after the position; npos when there is none.
    std::size_t nextCr_;
    std::size_t nextLf_;
};

// The most numbers an entry of any format holds.
constexpr std::size_t mostNumbersPerEntry = [] {
    std::size_t most = 0;
    for (const FormatFacts& facts : formatFacts)
        most = std::max<std::size_t>(most, facts.entry.numbers);
    return most;
}();

enum class Kind { rule, name, resolution, layout, empty, data, label, end, other };

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The head label a line begins with when it is a name line: "bildname:", or
// for a named table a word of name characters from a letter up to ":" with
// blanks and the comment word after it; "" for a line that begins otherwise.
std::string_view headLabelOf(std::string_view line) {
    if (line.starts_with(tableLayout::nameWord)) return tableLayout::nameWord;
    if (line.empty() || !isNameCharacter(line[0]) || (line[0] >= '0' && line[0] <= '9') ||
        line[0] == '_')
        return {};
    std::size_t end = 0;
    while (end < line.size() && isNameCharacter(line[end])) ++end;
    if (line.substr(end, labelNameText::labelEnd.size()) != labelNameText::labelEnd) return {};
    end += labelNameText::labelEnd.size();
    const std::size_t comment = line.find_first_not_of(' ', end);
    if (comment == end || comment == std::string_view::npos ||
        !line.substr(comment).starts_with(tableText::originalNameWord))
        return {};
    return line.substr(0, end);
}

// The format whose layout line the line is; the line is one (Kind::layout).
const FormatFacts& formatOfLayoutLine(std::string_view line) {
    for (const FormatFacts& facts : formatFacts)
        if (!facts.layoutLine.empty() && line == facts.layoutLine) return facts;
    return formatFacts[0];
}

// The format a data line's first item suggests when the frame named none:
// the one whose numbers end in the text the item ends in, else the first
// whose numbers end in nothing and whose frame has no layout line.
const FormatFacts& formatSuggestedBy(std::string_view item) {
    for (const FormatFacts& facts : formatFacts)
        if (!facts.entry.numberEnd.empty() && item.ends_with(facts.entry.numberEnd)) return facts;
    for (const FormatFacts& facts : formatFacts)
        if (facts.entry.numberEnd.empty() && facts.layoutLine.empty()) return facts;
    return formatFacts[0];
}

Kind kindOf(std::string_view line) {
    if (line == tableLayout::ruleLine) return Kind::rule;
    if (!headLabelOf(line).empty()) return Kind::name;
    for (const FormatFacts& facts : formatFacts)
        if (line.starts_with(facts.resolutionText)) return Kind::resolution;
    for (const FormatFacts& facts : formatFacts)
        if (!facts.layoutLine.empty() && line == facts.layoutLine) return Kind::layout;
    if (line.empty()) return Kind::empty;
    if (line.starts_with(tableLayout::dataWord)) return Kind::data;
    if (line.ends_with(tableLayout::labelCommentWord)) return Kind::label;
    if (line == tableLayout::endLine) return Kind::end;
    return Kind::other;
}

// C0 controls and DEL as bytes, C1 controls as their two UTF-8 bytes: what the
// writer turns into "?" in the name line. Other bytes, invalid ones too, stay.
bool holdsControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

std::string_view describe(Kind kind) {
    switch (kind) {
        case Kind::rule:
            return "the rule line";
        case Kind::name:
            return "the name line (bildname:)";
        case Kind::resolution:
            return "the resolution line";
        case Kind::layout:
            return "the run-length layout line ('Datenformat:)";
        case Kind::empty:
            return "the empty line";
        case Kind::data:
            return "the dimensions line (data <width>, <height>)";
        default:
            return "a table line";
    }
}

// Unsigned decimal as the converter writes it: digits only, no sign, no blank,
// no leading zero; nullopt for anything else or a value above max.
std::optional<unsigned> plainNumber(std::string_view digits, unsigned max) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// The item in quotes, for the report; an item longer than any entry can be
// is cut to its first characters and "...", so one line of a megabyte does
// not come back whole. Built by appending: GCC 12 takes "'" + std::string(item)
// for an overlapping copy (GCC bug 105329).
std::string quoted(std::string_view item) {
    constexpr long long longestQuoted = 40;
    std::string text;
    text += '\'';
    if (item.size() > longestQuoted && textLength(item) > longestQuoted) {
        text += firstChars(item, longestQuoted);
        text += "...";
    } else {
        text.append(item);
    }
    text += '\'';
    return text;
}

// Why digits are not a plain number of at most max, for the report.
std::string numberFault(std::string_view item, std::string_view digits, unsigned max) {
    const std::string shown = quoted(item);
    if (digits.empty()) return shown + " is not a number";
    for (const char c : digits)
        if (c < '0' || c > '9') return shown + " is not a number";
    if (digits.size() > 1 && digits.front() == '0') return shown + " has a leading zero";
    return shown + " is above " + std::to_string(max);
}

// The items of a list into items, which keeps its room from line to line.
void splitItems(std::string_view list, std::vector<std::string_view>& items) {
    items.clear();
    std::size_t start = 0;
    static_assert(tableLayout::separator == ", ");
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i] != ',' || list[i + 1] != ' ') continue;
        items.push_back(list.substr(start, i - start));
        start = i + 2;
        ++i;
    }
    items.push_back(list.substr(start));
}

struct Size {
    unsigned width = 0;
    unsigned height = 0;
};

// "<width>x<height>" or "<width>, <height>" with plain numbers.
std::optional<Size> parseSize(std::string_view text, std::string_view between) {
    const std::size_t at = text.find(between);
    if (at == std::string_view::npos) return std::nullopt;
    const auto width = plainNumber(text.substr(0, at), 65535);
    const auto height = plainNumber(text.substr(at + between.size()), 65535);
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

std::string sizeText(unsigned width, unsigned height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// A label line that stands before a data line not yet read.
struct PendingLabel {
    std::size_t line = 0;
};

// Whether a label line belongs before a data line whose first entry is the
// table's last may only be known once the next line is read (format 3, where
// the last triple is written with the pixel count one lower).
struct PendingPlacement {
    std::size_t dataLine = 0;
    std::optional<std::size_t> labelLine;
    std::uint32_t totalIfLast = 0;
    std::uint32_t totalIfNotLast = 0;
};

class TableReader {
public:
    explicit TableReader(std::string_view text) : lines_(text) {}

    TableReading read() {
        reading_.byteCount = 2;
        if (lines_.atEnd()) {
            report(1, "the file is empty");
            return finish();
        }
        if (!looksLikeTable()) {
            report(1, "not a table: it does not begin with the rule line and 'bildname:'");
            return finish();
        }
        take();
        readHeader();
        readBody();
        readTrailer();
        return finish();
    }

private:
    // ---- Lines and problems ----------------------------------------------
    void take() {
        if (lines_.atEnd()) {
            current_.reset();
            return;
        }
        current_ = lines_.next();
        noteLineEnd(*current_);
    }

    void noteLineEnd(const Line& line) {
        if (line.end == LineEnd::crLf) return;
        if (line.end == LineEnd::none) {
            report(line.number, "the last line has no line end (CR LF)");
            return;
        }
        ++otherLineEnds_;
        if (otherLineEnds_ == 1) {
            firstOtherEndIsLf_ = line.end == LineEnd::lf;
            lineEndProblem_ = reading_.problems.size();
            report(line.number, "");
        }
    }

    void report(std::size_t line, std::string what) {
        ++reading_.problemCount;
        if (reading_.problems.size() < listedProblemLimit)
            reading_.problems.push_back(TableProblem{line, std::move(what)});
    }

    std::size_t here() const { return current_ ? current_->number : lines_.nextNumber(); }

    // A text with none of the frame's first lines among its first three lines
    // is not taken apart line by line: one problem says what it is not.
    bool looksLikeTable() const {
        LineCursor ahead = lines_;
        for (int i = 0; i < 3 && !ahead.atEnd(); ++i) {
            const std::string_view text = ahead.next().text;
            const Kind kind = kindOf(text);
            if (kind == Kind::rule || kind == Kind::name || kind == Kind::resolution ||
                text.starts_with("'#"))
                return true;
        }
        return false;
    }

    // ---- Header ------------------------------------------------------------
    // The lines above the data lines in their order. A line that belongs
    // further down makes the ones in between missing; a line seen already is
    // an extra one; anything else takes the expected line's place and is
    // reported as not being it.
    void readHeader() {
        std::vector<Kind> steps = {Kind::rule,   Kind::name,  Kind::resolution,
                                   Kind::layout, Kind::empty, Kind::data};
        std::size_t step = 0;
        while (step < steps.size()) {
            const Kind expected = steps[step];
            if (expected == Kind::layout && (facts_ == nullptr || facts_->layoutLine.empty())) {
                if (facts_ == nullptr && current_ && kindOf(current_->text) == Kind::layout) {
                    facts_ = &formatOfLayoutLine(current_->text);
                    take();
                } else if (facts_ != nullptr && current_ &&
                           kindOf(current_->text) == Kind::layout) {
                    report(here(), "the run-length layout line in a table of format " +
                                       std::to_string(menuEntryOf(facts_->format)));
                    take();
                }
                ++step;
                continue;
            }
            if (!current_) {
                report(here(), "the table ends before " + std::string(describe(expected)));
                ended_ = true;
                return;
            }
            const Kind kind = kindOf(current_->text);
            if (kind == expected) {
                acceptHeaderLine(kind);
                take();
                ++step;
                continue;
            }
            const auto later =
                std::find(steps.begin() + static_cast<long>(step) + 1, steps.end(), kind);
            const auto earlier =
                std::find(steps.begin(), steps.begin() + static_cast<long>(step), kind);
            if (later != steps.end() || kind == Kind::label || kind == Kind::end) {
                report(here(), std::string(describe(expected)) + " is missing above this line");
                ++step;
            } else if (earlier != steps.begin() + static_cast<long>(step) && kind != Kind::data) {
                report(here(), "an extra copy of " + std::string(describe(kind)));
                take();
            } else {
                report(here(), "not " + std::string(describe(expected)));
                take();
                ++step;
            }
        }
        settleSize();
    }

    void acceptHeaderLine(Kind kind) {
        const std::string_view text = current_->text;
        switch (kind) {
            case Kind::name:
                acceptNameLine(text);
                break;
            case Kind::resolution:
                acceptResolution(text);
                break;
            case Kind::data:
                acceptDimensions(text);
                break;
            default:
                break;
        }
    }

    // The head label, its blanks and the comment word, then the picture's
    // name; a head label other than "bildname:" names the table, and its
    // label lines must carry that name.
    void acceptNameLine(std::string_view text) {
        const std::string_view headLabel = headLabelOf(text);
        const std::string start = std::string(headLabel) +
                                  std::string(tableLayout::nameLineBlanks(headLabel.size()), ' ') +
                                  std::string(tableText::originalNameWord);
        if (headLabel != tableLayout::nameWord) {
            reading_.labelName =
                headLabel.substr(0, headLabel.size() - labelNameText::labelEnd.size());
            const LabelNameFault fault = labelNameFault(reading_.labelName);
            if (fault != LabelNameFault::none)
                report(here(), labelNameFaultText(fault, reading_.labelName));
        }
        if (!text.starts_with(start)) {
            report(here(), "the name line does not read \"" + start + "<picture>\"");
            return;
        }
        reading_.sourceName = text.substr(start.size());
        if (holdsControlCharacter(reading_.sourceName))
            report(here(),
                   "the picture's name holds a control character, which the converter writes "
                   "as '?'");
    }

    void acceptResolution(std::string_view text) {
        for (const FormatFacts& facts : formatFacts) {
            const std::string_view start = facts.resolutionText;
            if (!text.starts_with(start)) continue;
            facts_ = &facts;
            resolution_ = parseSize(text.substr(start.size()), "x");
            if (!resolution_)
                report(here(), "the resolution line does not end in <width>x<height>");
            return;
        }
    }

    void acceptDimensions(std::string_view text) {
        const std::optional<Size> size =
            parseSize(text.substr(tableLayout::dataWord.size()), tableLayout::separator);
        if (!size) {
            report(here(), "not the dimensions line data <width>, <height>");
            return;
        }
        dimensions_ = size;
        if (resolution_ &&
            (resolution_->width != size->width || resolution_->height != size->height))
            report(here(), "the dimensions " + sizeText(size->width, size->height) +
                               " differ from the resolution line's " +
                               sizeText(resolution_->width, resolution_->height));
        if (!pictureSizeAllowed(size->width, size->height))
            report(here(), "the size " + sizeText(size->width, size->height) +
                               " is outside 1 x 1 to " + sizeText(widestPicture, tallestPicture));
    }

    // The size the pixels are counted against: the dimensions line's, or the
    // resolution line's when that is all there is; none when out of range.
    void settleSize() {
        const std::optional<Size> size = dimensions_ ? dimensions_ : resolution_;
        if (!size || !pictureSizeAllowed(size->width, size->height)) return;
        reading_.width = static_cast<std::uint16_t>(size->width);
        reading_.height = static_cast<std::uint16_t>(size->height);
        pixelsExpected_ = size->width * size->height;
        reading_.words.reserve(pixelsExpected_);
    }

    // ---- Data and label lines ------------------------------------------------
    void readBody() {
        if (ended_) return;
        while (current_) {
            const Kind kind = kindOf(current_->text);
            if (kind == Kind::end || kind == Kind::rule) break;
            if (kind == Kind::data) {
                readDataLine(current_->text);
            } else if (kind == Kind::label) {
                readLabelLine(current_->text);
            } else {
                report(here(), "neither a data line nor a label line");
            }
            take();
        }
        closeBody();
    }

    void readDataLine(std::string_view text) {
        settlePlacement(false);
        const std::size_t line = here();
        if (lastDataLine_ && lastDataEntries_ < tableLayout::entriesPerLine)
            report(*lastDataLine_,
                   std::to_string(lastDataEntries_) +
                       (lastDataEntries_ == 1 ? " entry" : " entries") +
                       " on a data line that is not the last; every other line holds 8");
        const std::string_view list = text.substr(tableLayout::dataWord.size());
        if (readCleanLine(list, line)) return;
        std::vector<std::string_view>& items = items_;
        splitItems(list, items);
        if (facts_ == nullptr) facts_ = &formatSuggestedBy(items.front());
        const std::size_t perEntry = facts_->entry.numbers;
        const std::size_t entries = items.size() / perEntry;
        if (items.size() % perEntry != 0)
            report(line, std::to_string(items.size()) +
                             (items.size() == 1 ? " number does not" : " numbers do not") +
                             " make whole " + (perEntry == 2 ? "pairs" : "triples"));
        if (entries > tableLayout::entriesPerLine)
            report(line, std::to_string(entries) + " entries; a data line holds at most 8");
        if (entries == 0 && items.size() % perEntry == 0)
            report(line, "a data line without entries");

        bool firstEntry = true;
        bool faultReported = false;
        bool splitRunReported = false;
        for (std::size_t e = 0; e < entries; ++e) {
            std::array<unsigned, mostNumbersPerEntry> values{};
            bool good = true;
            for (std::size_t k = 0; k < perEntry && good; ++k) {
                const std::string_view item = items[e * perEntry + k];
                const auto value = readNumber(item, faultReported, line);
                good = value.has_value();
                if (good) values[k] = *value;
            }
            // A faulty entry still takes its place in the layout, as one pixel.
            const EntryValue entry = entryValueOf(facts_->entry, values.data());
            if (firstEntry) placeLabel(line, entry.pixels, entries == 1);
            firstEntry = false;
            addPixels(line, entry.word, entry.pixels);
            if (good) reading_.byteCount += facts_->bytesPerEntry;
            if (facts_->entry.countsRuns)
                noteRun(line, entry.word, entry.pixels - 1, splitRunReported);
        }
        if (entries == 0) placeLabel(line, 0, false);
        lastDataLine_ = line;
        lastDataEntries_ = entries;
        ++dataLines_;
    }

    // Nearly every line of a table holds nothing to report: its numbers are
    // read in one pass, and its entries taken as the item-by-item reading
    // below takes them. False, with nothing taken, at the first thing that is
    // off (or while the format is unknown); that reading then says what.
    bool readCleanLine(std::string_view list, std::size_t line) {
        if (facts_ == nullptr) return false;
        const unsigned max = facts_->entry.numberLimit;
        // A number's ending is one byte at most, so the pass tests one.
        static_assert(
            std::all_of(std::begin(formatFacts), std::end(formatFacts),
                        [](const FormatFacts& f) { return f.entry.numberEnd.size() <= 1; }));
        const bool hasEnd = !facts_->entry.numberEnd.empty();
        const char endByte = hasEnd ? facts_->entry.numberEnd.front() : '\0';
        const std::size_t perEntry = facts_->entry.numbers;
        std::array<unsigned, tableLayout::entriesPerLine * mostNumbersPerEntry> values{};
        std::size_t count = 0;
        for (std::size_t i = 0;;) {
            if (count == perEntry * tableLayout::entriesPerLine) return false;
            const std::size_t start = i;
            unsigned value = 0;
            while (i < list.size() && list[i] >= '0' && list[i] <= '9' && i - start < 5)
                value = value * 10 + static_cast<unsigned>(list[i++] - '0');
            if (i == start || (i - start > 1 && list[start] == '0') || value > max) return false;
            if (hasEnd && (i == list.size() || list[i++] != endByte)) return false;
            values[count++] = value;
            if (i == list.size()) break;
            if (list.substr(i, tableLayout::separator.size()) != tableLayout::separator)
                return false;
            i += tableLayout::separator.size();
        }
        if (count % perEntry != 0) return false;
        const std::size_t entries = count / perEntry;
        // The layout and count the entries need, held apart from the reading they fill.
        const EntryLayout layout = facts_->entry;
        const std::uint8_t bytesPerEntry = facts_->bytesPerEntry;
        bool splitRunReported = false;
        for (std::size_t e = 0; e < entries; ++e) {
            const EntryValue entry = entryValueOf(layout, &values[e * perEntry]);
            if (e == 0) placeLabel(line, entry.pixels, entries == 1);
            addPixels(line, entry.word, entry.pixels);
            reading_.byteCount += bytesPerEntry;
            if (layout.countsRuns) noteRun(line, entry.word, entry.pixels - 1, splitRunReported);
        }
        lastDataLine_ = line;
        lastDataEntries_ = entries;
        ++dataLines_;
        return true;
    }

    // One number of an entry; the first faulty one of a line is reported.
    std::optional<unsigned> readNumber(std::string_view item, bool& faultReported,
                                       std::size_t line) {
        const unsigned max = facts_->entry.numberLimit;
        const std::string_view numberEnd = facts_->entry.numberEnd;
        std::string_view digits = item;
        std::optional<std::string> fault;
        if (!numberEnd.empty()) {
            if (!item.ends_with(numberEnd))
                fault = quoted(item) + " lacks the " + std::string(numberEnd) + " of a 16-bit word";
            else
                digits.remove_suffix(numberEnd.size());
        }
        std::optional<unsigned> value;
        if (!fault) {
            value = plainNumber(digits, max);
            if (!value) fault = numberFault(item, digits, max);
        }
        if (fault && !faultReported) {
            report(line, *fault);
            faultReported = true;
        }
        return value;
    }

    // The converter ends a run only at a different word or at 256 pixels, so a
    // triple that goes on with the word of a shorter run before it is not its.
    void noteRun(std::size_t line, PixelWord word, unsigned count, bool& reported) {
        if (previousRun_ && previousRun_->word == word && previousRun_->count < 255 && !reported) {
            report(line,
                   "a triple of the same word as the one before, which holds fewer than 256 "
                   "pixels; the converter makes them one run");
            reported = true;
        }
        previousRun_ = Run{word, count};
    }

    void addPixels(std::size_t line, PixelWord word, std::uint32_t pixels) {
        const std::uint32_t before = pixelsRead_;
        pixelsRead_ += pixels;
        if (pixelsExpected_ == 0) return;
        if (pixelsRead_ > pixelsExpected_ && !excessReported_) {
            report(line, "pixels beyond the " + std::to_string(pixelsExpected_) + " of " +
                             sizeText(reading_.width, reading_.height));
            excessReported_ = true;
        }
        const std::uint32_t room = before < pixelsExpected_ ? pixelsExpected_ - before : 0;
        if (pixels == 1 && room > 0)
            reading_.words.push_back(word);
        else
            reading_.words.insert(reading_.words.end(), std::min(room, pixels), word);
    }

    // Whether the converter writes a label line before the data line whose
    // first entry is being read: it does once the pixels taken since the last
    // label reach the format's limit. In format 3 the pixel that ends a run is
    // taken before its triple is written, except for the last triple.
    void placeLabel(std::size_t dataLine, std::uint32_t firstEntryPixels, bool mayBeLast) {
        const std::optional<std::size_t> labelLine =
            pendingLabel_ ? std::optional<std::size_t>(pendingLabel_->line) : std::nullopt;
        pendingLabel_.reset();
        if (facts_->entry.countsRuns) {
            const std::uint32_t totalIfLast = pixelsRead_ + firstEntryPixels;
            const PendingPlacement placement{dataLine, labelLine, totalIfLast, totalIfLast + 1};
            if (mayBeLast && labelDue(totalIfLast) != labelDue(totalIfLast + 1)) {
                pendingPlacement_ = placement;
                return;
            }
            decidePlacement(placement, false);
            return;
        }
        decidePlacement(PendingPlacement{dataLine, labelLine, pixelsRead_ + 1, pixelsRead_ + 1},
                        false);
    }

    bool labelDue(std::uint32_t total) const { return total - pixelsAtLabel_ >= labelDistance(); }

    // The label distance of the format; that of the first while none is known.
    unsigned labelDistance() const { return (facts_ ? *facts_ : formatFacts[0]).labelDistance; }

    void settlePlacement(bool last) {
        if (!pendingPlacement_) return;
        const PendingPlacement placement = *pendingPlacement_;
        pendingPlacement_.reset();
        decidePlacement(placement, last);
    }

    void decidePlacement(const PendingPlacement& placement, bool last) {
        const std::uint32_t total = last ? placement.totalIfLast : placement.totalIfNotLast;
        const bool due = labelDue(total);
        if (due) pixelsAtLabel_ = total;
        if (due && !placement.labelLine)
            report(placement.dataLine,
                   "a label line is missing above this data line (one comes every " +
                       std::to_string(labelDistance()) + " pixels)");
        if (!due && placement.labelLine)
            report(*placement.labelLine, "a label line where the converter writes none");
    }

    // The 20-character field: the 14-digit stamp, the label number, ":", NUL
    // bytes to the end of the field; or in a named table the name, "_", the
    // label number, ":" and blanks. Then the comment.
    void readLabelLine(std::string_view text) {
        const std::size_t line = here();
        if (pendingLabel_) report(line, "a second label line in a row");
        if (dataLines_ == 0 && !pendingLabel_)
            report(line, "a label line above the first data line");
        pendingLabel_ = PendingLabel{line};
        ++labelsSeen_;
        if (text.size() != tableLayout::labelFieldWidth + tableLayout::labelComment.size() ||
            !text.ends_with(tableLayout::labelComment)) {
            report(line, "the label line is not a 20-character label field and the comment");
            return;
        }
        const std::string_view field = text.substr(0, tableLayout::labelFieldWidth);
        const std::size_t colon = field.find(':');
        const std::optional<std::size_t> numberStart = labelNumberStart(field, colon, line);
        if (!numberStart) return;
        const bool named = !reading_.labelName.empty();
        const char fill = named ? ' ' : '\0';
        if (!std::all_of(field.begin() + static_cast<long>(colon) + 1, field.end(),
                         [fill](char c) { return c == fill; })) {
            report(line, named ? "the label field is not filled up with blanks"
                               : "the label field is not filled up with NUL bytes");
            return;
        }
        const std::string_view numberText = field.substr(*numberStart, colon - *numberStart);
        const auto number = plainNumber(numberText, 65535);
        if (!number || *number != labelsSeen_)
            report(line, "label number " + std::string(numberText) + " where " +
                             std::to_string(labelsSeen_) + " belongs");
        if (!named) noteStamp(field.substr(0, tableLayout::stampLength), line);
    }

    // Where the label number begins in the field: after the 14-digit stamp,
    // or after the table's name and
    // "_"; none, reported, when the field does not begin so or has no ":"
    // after a number's room.
    std::optional<std::size_t> labelNumberStart(std::string_view field, std::size_t colon,
                                                std::size_t line) {
        if (!reading_.labelName.empty()) {
            const std::string prefix = reading_.labelName + std::string(labelNameText::labelJoin);
            if (field.starts_with(prefix) && colon != std::string_view::npos &&
                colon > prefix.size())
                return prefix.size();
            report(line, "the label is not " + prefix + ", a number and ':'");
            return std::nullopt;
        }
        const std::string_view stamp = field.substr(0, tableLayout::stampLength);
        const bool digits =
            std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || colon == std::string_view::npos || colon <= tableLayout::stampLength) {
            report(line, "the label is not a 14-digit stamp, a number and ':'");
            return std::nullopt;
        }
        return tableLayout::stampLength;
    }

    // Every label of a table without a name carries the stamp of the first.
    void noteStamp(std::string_view stamp, std::size_t line) {
        if (!stamp_)
            stamp_ = std::string(stamp);
        else if (*stamp_ != stamp)
            report(line,
                   "the label stamp " + std::string(stamp) + " differs from the first, " + *stamp_);
    }

    // What must hold once the last data line is read.
    void closeBody() {
        settlePlacement(true);
        const std::size_t line = here();
        if (pendingLabel_) report(pendingLabel_->line, "a label line with no data line below it");
        if (dataLines_ == 0) report(line, "the table holds no data line");
        if (pixelsExpected_ != 0 && pixelsRead_ < pixelsExpected_)
            report(line, "the data lines hold " + std::to_string(pixelsRead_) + " pixels of the " +
                             std::to_string(pixelsExpected_) + " of " +
                             sizeText(reading_.width, reading_.height));
    }

    // ---- Trailer -----------------------------------------------------------
    void readTrailer() {
        if (ended_) return;
        if (!current_) {
            report(here(), "the table ends before 'End of Bitmap' and the closing rule line");
            return;
        }
        if (kindOf(current_->text) == Kind::end) {
            take();
        } else {
            report(here(), "'End of Bitmap' is missing above the closing rule line");
        }
        if (!current_) {
            report(here(), "the table ends before the closing rule line");
            return;
        }
        if (kindOf(current_->text) != Kind::rule) {
            report(here(), "not the closing rule line");
        }
        take();
        if (current_) report(here(), "text after the closing rule line");
        while (current_) take();  // the line ends of the rest still count
    }

    TableReading finish() {
        if (facts_ != nullptr) reading_.format = facts_->format;
        if (otherLineEnds_ > 0 && lineEndProblem_ < reading_.problems.size()) {
            std::string what =
                std::string(firstOtherEndIsLf_ ? "LF" : "lone CR") + " line end, not CR LF";
            if (otherLineEnds_ > 1)
                what += " (and " + std::to_string(otherLineEnds_ - 1) +
                        (otherLineEnds_ == 2 ? " more line after it)" : " more lines after it)");
            reading_.problems[lineEndProblem_].what = what;
        }
        std::stable_sort(
            reading_.problems.begin(), reading_.problems.end(),
            [](const TableProblem& a, const TableProblem& b) { return a.line < b.line; });
        return std::move(reading_);
    }

    LineCursor lines_;
    std::optional<Line> current_;
    TableReading reading_;
    const FormatFacts* facts_ = nullptr;  // of the format; none while unknown
    bool ended_ = false;

    std::optional<Size> resolution_;
    std::optional<Size> dimensions_;
    std::uint32_t pixelsExpected_ = 0;
    std::uint32_t pixelsRead_ = 0;
    bool excessReported_ = false;

    std::optional<std::size_t> lastDataLine_;
    std::size_t lastDataEntries_ = 0;
    std::size_t dataLines_ = 0;
    std::vector<std::string_view> items_;  // the items of the data line being read

    std::optional<PendingLabel> pendingLabel_;
    std::optional<PendingPlacement> pendingPlacement_;
    std::uint32_t pixelsAtLabel_ = 0;
    unsigned labelsSeen_ = 0;
    std::optional<std::string> stamp_;

    struct Run {
        PixelWord word = 0;
        unsigned count = 0;
    };
    std::optional<Run> previousRun_;

    std::size_t otherLineEnds_ = 0;
    bool firstOtherEndIsLf_ = false;
    std::size_t lineEndProblem_ = 0;
};

}  // namespace

TableReading readTable(std::string_view text) {
    if (text.size() > largestTableText) {
        TableReading reading;
        reading.problems.push_back(TableProblem{1, "not a table: " + std::to_string(text.size()) +
                                                       " bytes, more than any table holds (" +
                                                       std::to_string(largestTableText) + ")"});
        reading.problemCount = 1;
        return reading;
    }
    return TableReader(text).read();
}

std::string tableProblemLines(const TableReading& reading, std::string_view name) {
    const std::string shown = printableText(name);
    std::string lines;
    for (const TableProblem& problem : reading.problems)
        lines +=
            shown + ":" + std::to_string(problem.line) + ": " + printableText(problem.what) + "\n";
    const std::size_t unlisted = reading.problemCount - reading.problems.size();
    if (unlisted > 0)
        lines += shown + ": " + std::to_string(unlisted) +
                 (unlisted == 1 ? " more problem not listed\n" : " more problems not listed\n");
    return lines;
}

std::string tableVerdictLine(const TableReading& reading, std::string_view name) {
    const std::string shown = printableText(name);
    if (reading.whole())
        return shown + ": whole, format " + std::to_string(menuEntryOf(*reading.format)) + " (" +
               std::string(factsOf(*reading.format).name) + "), " + std::to_string(reading.width) +
               " x " + std::to_string(reading.height) + ", " + std::to_string(reading.byteCount) +
               " bytes" + (reading.labelName.empty() ? "" : ", named " + reading.labelName) + "\n";
    return shown + ": " + std::to_string(reading.problemCount) +
           (reading.problemCount == 1 ? " problem\n" : " problems\n");
}

}  // namespace orvantix
