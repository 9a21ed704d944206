#include "limit_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

namespace orvantix::bench {

namespace {

constexpr std::string_view rule =
    "'#################################################################################";

char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}
char* put(char* at, unsigned n) { return std::to_chars(at, at + 10, n).ptr; }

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

// The line break before every eighth entry, and before it the label line once
// enough pixels have gone by since the last one. Out of the loop's way: it
// runs once in eight entries.
[[gnu::noinline]] char* breakLine(char* at, const char* stamp, unsigned& sinceLabel,
                                  unsigned& labels, unsigned limit) {
    if (sinceLabel >= limit) {
        ++labels;
        char label[20] = {};
        std::memcpy(label, stamp, 14);
        char* end = std::to_chars(label + 14, label + 19, labels).ptr;
        if (end < label + 20) *end = ':';
        at = put(at, "\r\n");
        at = put(at, std::string_view(label, 20));
        at = put(at, "           'Longdatareadhelper");
        sinceLabel = 0;
    }
    return put(at, "\r\ndata ");
}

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

// Everything the loop touches is a local: the output pointer, the counters,
// the run, so they stay in registers; the buffers are taken without being
// filled first.
std::size_t convertAtTheLimit(const std::string& source, int format, const LimitStamp& stamp) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat st {};
    const std::size_t fileSize = ::fstat(in, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    const auto file = std::make_unique_for_overwrite<unsigned char[]>(fileSize);
    const bool read =
        fileSize != 0 && ::read(in, file.get(), fileSize) == static_cast<ssize_t>(fileSize);
    ::close(in);
    if (!read || fileSize < 54) return 0;
    const unsigned width = little16(file.get() + 18);
    const unsigned height = little16(file.get() + 22);
    const unsigned offset = little32(file.get() + 10);
    const std::size_t rowBytes = width * 3 + width % 4;
    if (offset + rowBytes * height > fileSize) return 0;

    char stampText[14];
    const int parts[] = {stamp.month, stamp.day,    stamp.year / 100, stamp.year,
                         stamp.hour,  stamp.minute, stamp.second};
    for (std::size_t i = 0; i < 7; ++i) {
        stampText[2 * i] = static_cast<char>('0' + parts[i] / 10 % 10);
        stampText[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    // A pixel gives at most 15 bytes of entries, and a line break or a label
    // line falls on every eighth entry at most; the frame takes the rest.
    const std::size_t capacity = 1024 + source.size() + std::size_t{width} * height * 24;
    const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    char* at = buffer.get();
    at = put(at, rule);
    at = put(at, "\r\nbildname:     'originalname: ");
    at = put(at, source);
    at = put(at, "\r\n");
    at = put(at, resolutionOf(format));
    at = put(at, width);
    at = put(at, "x");
    at = put(at, height);
    at = put(at, "\r\n");
    if (format == 3) at = put(at, "'Datenformat: HighByte, LowByte, Run Count\r\n");
    at = put(at, "\r\ndata ");
    at = put(at, width);
    at = put(at, ", ");
    at = put(at, height);

    const unsigned limit = format == 3 ? 1016u : 3064u;
    unsigned items = 10;
    unsigned sinceLabel = 0;
    unsigned labels = 0;
    bool running = false;
    unsigned previous = 0;
    unsigned count = 0;
    for (unsigned row = 0; row < height; ++row) {
        const unsigned char* pixel = file.get() + offset + row * rowBytes;
        for (unsigned column = 0; column < width; ++column, pixel += 3) {
            const unsigned word = (pixel[2] >> 3) << 11 | (pixel[1] >> 2) << 5 | pixel[0] >> 3;
            ++sinceLabel;
            if (format == 3) {
                if (!running) {
                    running = true;
                    previous = word;
                    continue;
                }
                if (count != 255 && word == previous) {
                    ++count;
                    continue;
                }
            }
            if (++items < 8) {
                at = put(at, ", ");
            } else {
                at = breakLine(at, stampText, sinceLabel, labels, limit);
                items = 0;
            }
            if (format == 1) {
                at = put(at, word);
                *at++ = '%';
            } else if (format == 2) {
                at = put(at, word >> 8);
                at = put(at, ", ");
                at = put(at, word & 0xFF);
            } else {
                at = put(at, previous >> 8);
                at = put(at, ", ");
                at = put(at, previous & 0xFF);
                at = put(at, ", ");
                at = put(at, count);
                count = 0;
                previous = word;
            }
        }
    }
    if (running) {
        at = ++items < 8 ? put(at, ", ") : breakLine(at, stampText, sinceLabel, labels, limit);
        at = put(at, previous >> 8);
        at = put(at, ", ");
        at = put(at, previous & 0xFF);
        at = put(at, ", ");
        at = put(at, count);
    }
    at = put(at, "\r\n'End of Bitmap\r\n");
    at = put(at, rule);
    at = put(at, "\r\n");

    const std::size_t size = static_cast<std::size_t>(at - buffer.get());
    return writeInPlace(source + std::string(endingOf(format)), buffer.get(), size) ? size : 0;
}

}  // namespace orvantix::bench
