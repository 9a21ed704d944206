// The module's C functions for the page's script. Each call takes bytes the
// script placed in the module's memory and returns a result the script reads
// field by field and then frees with orvantix_result_free; no state lives
// between calls.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "web/api/page_api.h"

using orvantix::web::Outcome;
using orvantix::web::PageResult;

namespace {

std::string_view bytesAt(const std::uint8_t* data, std::size_t size) {
    return data == nullptr ? std::string_view{}
                           : std::string_view(reinterpret_cast<const char*>(data), size);
}

PageResult* handOver(PageResult&& result) { return new PageResult(std::move(result)); }

// A stamp the script could not form is the one refusal that comes from the page
// rather than the picture; the message says what form it takes.
PageResult stampRefusal() {
    PageResult result;
    result.message = "The label stamp must be a date and time as YYYY-MM-DDTHH:MM:SS";
    return result;
}

}  // namespace

extern "C" {

// anyPicture 1 reads every picture format, 0 only the bitmaps the program's
// browser takes; fit 1 takes a picture larger than the display at the size it
// is scaled down to.
EMSCRIPTEN_KEEPALIVE PageResult* orvantix_read_picture(const std::uint8_t* picture,
                                                       std::size_t size, int anyPicture, int fit) {
    return handOver(
        orvantix::web::readPicture(bytesAt(picture, size), anyPicture != 0, {.fit = fit != 0}));
}

// stamp is "YYYY-MM-DDTHH:MM:SS", NUL-terminated; name is the picture's file
// name in UTF-8, NUL-terminated; labelName, NUL-terminated, names the table's
// labels, and an empty one (or none) leaves them as the program's menu writes
// them; fit 1 scales a picture larger than the display down to it, dither 1
// reduces its colours by error diffusion.
EMSCRIPTEN_KEEPALIVE PageResult* orvantix_convert(const std::uint8_t* picture, std::size_t size,
                                                  const char* name, int format, const char* stamp,
                                                  int anyPicture, const char* labelName, int fit,
                                                  int dither) {
    const auto moment = orvantix::momentOfStamp(stamp == nullptr ? "" : stamp);
    if (!moment) return handOver(stampRefusal());
    return handOver(orvantix::web::convertPicture(
        bytesAt(picture, size), name == nullptr ? "" : name, format, *moment, anyPicture != 0,
        labelName == nullptr ? "" : labelName, {.fit = fit != 0, .dither = dither != 0}));
}

// Done when labelName, NUL-terminated, can begin a table's labels; refused
// otherwise, with the reason in the words of `orvantix convert --name`.
EMSCRIPTEN_KEEPALIVE PageResult* orvantix_check_label_name(const char* labelName) {
    PageResult result;
    result.message = orvantix::web::labelNameProblem(labelName == nullptr ? "" : labelName);
    if (result.message.empty()) result.outcome = Outcome::done;
    return handOver(std::move(result));
}

// name is the table's file name in UTF-8, NUL-terminated, for the report's lines.
EMSCRIPTEN_KEEPALIVE PageResult* orvantix_check_table(const std::uint8_t* table, std::size_t size,
                                                      const char* name) {
    return handOver(orvantix::web::checkTable(bytesAt(table, size), name == nullptr ? "" : name));
}

EMSCRIPTEN_KEEPALIVE PageResult* orvantix_decode_table(const std::uint8_t* table,
                                                       std::size_t size) {
    return handOver(orvantix::web::decodeTable(bytesAt(table, size)));
}

EMSCRIPTEN_KEEPALIVE int orvantix_result_done(const PageResult* r) {
    return r->outcome == Outcome::done ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* orvantix_result_message(const PageResult* r) {
    return r->message.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* orvantix_result_note(const PageResult* r) {
    return r->note.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* orvantix_result_file_name(const PageResult* r) {
    return r->fileName.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* orvantix_result_text(const PageResult* r) {
    return r->text.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t orvantix_result_text_size(const PageResult* r) {
    return r->text.size();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t orvantix_result_byte_count(const PageResult* r) {
    return r->byteCount;
}
EMSCRIPTEN_KEEPALIVE std::uint32_t orvantix_result_program_bytes(const PageResult* r) {
    return r->programBytes;
}
EMSCRIPTEN_KEEPALIVE int orvantix_result_format(const PageResult* r) { return r->format; }
EMSCRIPTEN_KEEPALIVE int orvantix_result_width(const PageResult* r) { return r->width; }
EMSCRIPTEN_KEEPALIVE int orvantix_result_height(const PageResult* r) { return r->height; }
EMSCRIPTEN_KEEPALIVE int orvantix_result_depth(const PageResult* r) { return r->depth; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* orvantix_result_pixels(const PageResult* r) {
    return r->pixels.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t orvantix_result_pixels_size(const PageResult* r) {
    return r->pixels.size();
}
EMSCRIPTEN_KEEPALIVE void orvantix_result_free(PageResult* r) { delete r; }

}  // extern "C"
