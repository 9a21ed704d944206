// The decoder of other picture formats on arbitrary bytes, within the
// display's limits and within those of a picture to be fitted, and the fit and
// dither stages on what it decodes. Whatever the bytes, a picture beyond the
// limits its header declares is refused before the decoder runs, the decoder
// never holds more than its budget, what it gives is a whole picture within
// the limits, and the stages give a picture of its fitted size and the same
// words every time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "pictures/declared_size.h"
#include "pictures/dither.h"
#include "pictures/fit.h"
#include "pictures/picture_reader.h"

namespace orvantix::fuzz {

namespace {

// The stages on a decoded picture: fitted to the display and to a box the
// picture's own first colour chooses, then dithered.
void checkStages(const ColourPicture& picture) {
    const Colour& first = picture.pixels.front();
    const PictureBox chosen{first.red % widestPicture + 1u, first.green % tallestPicture + 1u};
    for (const PictureBox box : {displayBox, chosen}) {
        const ColourPicture fitted = fitPicture(picture, box);
        const PictureBox size = fittedSize(picture.width, picture.height, box);
        require(fitted.width == size.width && fitted.height == size.height,
                "a fitted picture is not of its fitted size");
        require(fitted.pixels.size() == std::size_t{fitted.width} * fitted.height,
                "a fitted picture has not one colour per pixel");
        if (fitted.width <= box.width && fitted.height <= box.height) {
            const std::vector<PixelWord> words = ditheredWords(fitted);
            require(words.size() == fitted.pixels.size(), "the dithered words are not one per pixel");
            require(ditheredWords(fitted) == words, "dithering the same picture gave other words");
        } else {
            fail("a fitted picture does not fit its box");
        }
    }
}

void checkDecoding(std::string_view bytes, const PictureLimits& limits) {
    const ColourDecoding decoding = decodeColours(bytes, limits);
    const std::optional<DeclaredPicture> declared = declaredPicture(bytes);
    if (decoding.decoderPeakBytes > 0) {
        require(declared.has_value(), "the decoder ran on bytes of no declared kind");
        require(withinLimits(limits, declared->width, declared->height),
                "the decoder ran on a picture declared beyond the limits");
        require(decoding.decoderPeakBytes <= decoderBudget(*declared, bytes.size()),
                "the decoder held more than its budget");
    }
    if (declared && !withinLimits(limits, declared->width, declared->height))
        require(decoding.refusal == Refusal::size, "a picture beyond the limits was not refused for its size");
    if (jpegScanCount(bytes) > mostJpegScans)
        require(!decoding.decoded() && decoding.decoderPeakBytes == 0,
                "a JPEG of too many scans was decoded");
    if (!decoding.decoded()) {
        require(decoding.picture.pixels.empty(), "a refused picture has pixels");
        return;
    }
    const ColourPicture& picture = decoding.picture;
    require(withinLimits(limits, picture.width, picture.height),
            "a decoded picture lies beyond the limits");
    require(picture.pixels.size() == std::size_t{picture.width} * picture.height,
            "a decoded picture has not one colour per pixel");
    require(plainWords(picture).size() == picture.pixels.size(),
            "the plain words are not one per pixel");
    checkStages(picture);
}

}  // namespace

}  // namespace orvantix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvantix;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::checkDecoding(bytes, displayLimits);
    fuzz::checkDecoding(bytes, fittingLimits);
    return 0;
}
