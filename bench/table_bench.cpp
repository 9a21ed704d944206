// The check of a table (reading and report, what `check`, `decode` and the
// page do with a table's text) with LF or lone CR line ends, each beside the
// same text with CR LF taken in turn with it: the largest table the converter
// writes, that table's data lines repeated up to the reader's 1 MiB limit, and
// its frame around empty lines up to that limit, the most lines a text can hold.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "conversion/picture_conversion.h"
#include "tables/table_reader.h"
#include "writers/data_file_writer.h"

namespace orvantix::bench {

namespace {

// Format 3 of the largest picture of random colours: a triple for nearly every
// pixel and every label line, the largest table there is (about 298 KB).
std::string largestTable() {
    std::vector<PixelWord> words;
    std::uint32_t seed = 20240307;
    for (int i = 0; i < largestWidth * largestHeight; ++i) {
        seed = seed * 1664525u + 1013904223u;
        words.push_back(static_cast<PixelWord>(seed >> 16));
    }
    AcceptedPicture picture{BitmapInfo{static_cast<std::uint16_t>(largestWidth),
                                       static_cast<std::uint16_t>(largestHeight), 24, 54},
                            nullptr, std::move(words)};
    PictureSource source(picture);
    std::string text;
    (void)writeTable(source, tableInMemory(text),
                     TableRequest{OutputFormat::runTriples, "picture.bmp",
                                  [] { return LocalTime{2024, 3, 7, 9, 5, 2}; }});
    return text;
}

// The table with its data and label lines repeated until the text is just
// below the reader's limit: every line is read, the problems are counted.
std::string tableOfOneMebibyte() {
    const std::string table = largestTable();
    const std::size_t bodyStart = table.find("\r\ndata ", table.find("\r\ndata ") + 2) + 2;
    const std::size_t bodyEnd = table.find("'End of Bitmap");
    const std::string_view body(table.data() + bodyStart, bodyEnd - bodyStart);
    std::string text = table.substr(0, bodyStart);
    const std::string_view trailer(table.data() + bodyEnd, table.size() - bodyEnd);
    while (text.size() + trailer.size() + body.size() <= largestTableText) text += body;
    for (std::size_t at = 0; text.size() + trailer.size() < largestTableText;) {
        const std::size_t end = body.find("\r\n", at) + 2;
        if (text.size() + trailer.size() + (end - at) > largestTableText) break;
        text += body.substr(at, end - at);
        at = end;
    }
    return text + std::string(trailer);
}

// The table's header and trailer around as many empty lines as fit in the
// limit with CR LF ends: every line is a problem, and there are half a million.
std::string emptyLinesOfOneMebibyte() {
    const std::string table = largestTable();
    const std::size_t bodyStart = table.find("\r\ndata ", table.find("\r\ndata ") + 2) + 2;
    const std::size_t bodyEnd = table.find("'End of Bitmap");
    const std::size_t frame = bodyStart + table.size() - bodyEnd;
    std::string text = table.substr(0, bodyStart);
    for (std::size_t i = 0; i < (largestTableText - frame) / 2; ++i) text += "\r\n";
    return text + table.substr(bodyEnd);
}

std::string withLineEnds(const std::string& text, std::string_view end) {
    std::string changed;
    changed.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t crLf = text.find("\r\n", at);
        if (crLf == std::string::npos) {
            changed.append(text, at);
            break;
        }
        changed.append(text, at, crLf - at);
        changed.append(end);
        at = crLf + 2;
    }
    return changed;
}

// What `check -v` makes of a text: the reading, its problem lines and verdict.
std::size_t checkTable(std::string_view text) {
    const TableReading reading = readTable(text);
    return tableProblemLines(reading, "t.txt").size() + tableVerdictLine(reading, "t.txt").size() +
           reading.words.size();
}

enum class Text { largest, tableLines, emptyLines };

struct Setting {
    Text text;
    std::string_view end;
};

std::string textOf(Text text) {
    switch (text) {
        case Text::largest:
            return largestTable();
        case Text::tableLines:
            return tableOfOneMebibyte();
        case Text::emptyLines:
            return emptyLinesOfOneMebibyte();
    }
    return {};
}

std::string_view nameOf(Text text) {
    switch (text) {
        case Text::largest:
            return "largest";
        case Text::tableLines:
            return "1MiB_of_table_lines";
        case Text::emptyLines:
            return "1MiB_of_empty_lines";
    }
    return {};
}

void checkBesideCrLf(benchmark::State& state, Setting setting) {
    const std::string crLf = textOf(setting.text);
    const std::string other = withLineEnds(crLf, setting.end);
    std::vector<double> figure;
    std::vector<double> reference;
    for (auto _ : state) {
        std::int64_t start = monotonicNs();
        benchmark::DoNotOptimize(checkTable(other));
        figure.push_back(millisecondsSince(start));
        start = monotonicNs();
        benchmark::DoNotOptimize(checkTable(crLf));
        reference.push_back(millisecondsSince(start));
        state.SetIterationTime(figure.back() / 1000.0);
    }
    reportPaired(state, figure, reference);
    state.counters["file_bytes"] = static_cast<double>(other.size());
}

const bool registered = [] {
    for (const Text text : {Text::largest, Text::tableLines, Text::emptyLines}) {
        for (const std::string_view end : {std::string_view("\n"), std::string_view("\r")}) {
            const std::string name =
                "table_check/" + std::string(nameOf(text)) + "/" + (end == "\n" ? "lf" : "cr");
            benchmark::RegisterBenchmark(name.c_str(), checkBesideCrLf, Setting{text, end})
                ->Iterations(text == Text::largest ? 100 : 40)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
