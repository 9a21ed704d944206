#include "limit_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvantix::bench {

namespace {

constexpr std::string_view rule =
    "'#################################################################################";

struct Table {
    char* at;
    void put(std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    void put(unsigned n) { at = std::to_chars(at, at + 10, n).ptr; }
};

unsigned little16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned little32(const unsigned char* p) { return little16(p) | (little16(p + 2) << 16); }

std::string_view endingOf(int format) {
    return format == 1 ? "_16.txt" : format == 2 ? ".txt" : "_RLE.txt";
}

std::string_view resolutionOf(int format) {
    return format == 1   ? "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: "
           : format == 2 ? "'Konvertiertes Bitmap - Aufloesung: "
                         : "'In RLE Konvertiertes Bitmap - Aufloesung: ";
}

// Eight entries a line; a label line before the line break once enough
// pixels have gone by since the last one.
struct Lines {
    Table& table;
    const char* stamp;
    unsigned limit;
    unsigned items = 10;
    unsigned sinceLabel = 0;
    unsigned labels = 0;

    void startEntry() {
        if (++items < 8) {
            table.put(", ");
            return;
        }
        if (sinceLabel >= limit) {
            ++labels;
            char label[20] = {};
            std::memcpy(label, stamp, 14);
            char* end = std::to_chars(label + 14, label + 19, labels).ptr;
            if (end < label + 20) *end = ':';
            table.put("\r\n");
            table.put(std::string_view(label, 20));
            table.put("           'Longdatareadhelper");
            sinceLabel = 0;
        }
        table.put("\r\ndata ");
        items = 0;
    }
};

bool writeInPlace(const std::string& destination, const char* bytes, std::size_t size) {
    const std::string temporary = "." + destination + ".limit";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes, size) == static_cast<ssize_t>(size);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temporary.c_str(), destination.c_str()) == 0;
}

}  // namespace

std::size_t convertAtTheLimit(const std::string& source, int format, const LimitStamp& stamp) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat st {};
    std::vector<unsigned char> file;
    if (::fstat(in, &st) == 0) file.resize(static_cast<std::size_t>(st.st_size));
    const bool read =
        !file.empty() && ::read(in, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    ::close(in);
    if (!read || file.size() < 54) return 0;
    const unsigned width = little16(file.data() + 18);
    const unsigned height = little16(file.data() + 22);
    const unsigned offset = little32(file.data() + 10);
    const std::size_t rowBytes = width * 3 + width % 4;
    if (offset + rowBytes * height > file.size()) return 0;

    char stampText[14];
    const int parts[] = {stamp.month, stamp.day,    stamp.year / 100, stamp.year,
                         stamp.hour,  stamp.minute, stamp.second};
    for (std::size_t i = 0; i < 7; ++i) {
        stampText[2 * i] = static_cast<char>('0' + parts[i] / 10 % 10);
        stampText[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    // A pixel gives at most 15 bytes of entries, and a line break or a label
    // line falls on every eighth entry at most; the frame takes the rest.
    std::vector<char> buffer(1024 + source.size() + std::size_t{width} * height * 24);
    Table table{buffer.data()};
    table.put(rule);
    table.put("\r\nbildname:     'originalname: ");
    table.put(source);
    table.put("\r\n");
    table.put(resolutionOf(format));
    table.put(width);
    table.put("x");
    table.put(height);
    table.put("\r\n");
    if (format == 3) table.put("'Datenformat: HighByte, LowByte, Run Count\r\n");
    table.put("\r\ndata ");
    table.put(width);
    table.put(", ");
    table.put(height);

    Lines lines{table, stampText, format == 3 ? 1016u : 3064u};
    bool running = false;
    unsigned previous = 0;
    unsigned count = 0;
    const auto putTriple = [&] {
        lines.startEntry();
        table.put(previous >> 8);
        table.put(", ");
        table.put(previous & 0xFF);
        table.put(", ");
        table.put(count);
    };
    for (unsigned row = 0; row < height; ++row) {
        const unsigned char* pixel = file.data() + offset + row * rowBytes;
        for (unsigned column = 0; column < width; ++column, pixel += 3) {
            const unsigned word = (pixel[2] >> 3) << 11 | (pixel[1] >> 2) << 5 | pixel[0] >> 3;
            ++lines.sinceLabel;
            if (format == 1) {
                lines.startEntry();
                table.put(word);
                table.put("%");
            } else if (format == 2) {
                lines.startEntry();
                table.put(word >> 8);
                table.put(", ");
                table.put(word & 0xFF);
            } else if (!running) {
                running = true;
                previous = word;
            } else if (count == 255 || word != previous) {
                putTriple();
                count = 0;
                previous = word;
            } else {
                ++count;
            }
        }
    }
    if (running) putTriple();
    table.put("\r\n'End of Bitmap\r\n");
    table.put(rule);
    table.put("\r\n");

    const std::size_t size = static_cast<std::size_t>(table.at - buffer.data());
    return writeInPlace(source + std::string(endingOf(format)), buffer.data(), size) ? size : 0;
}

}  // namespace orvantix::bench
