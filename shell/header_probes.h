#pragma once
// The header probes of the pictures the browser shows, kept from one redraw
// to the next while each picture is proven unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "platform/core/directory_lister.h"
#include "platform/core/system.h"

namespace orvantix {

class FileNumbers;

// A picture's probe is used again while the picture's stamp (identity, size,
// change times) is as it was and the picture had been unchanged for
// settledAfterMs when it was probed, the rule that keeps a directory's
// reading, so a redraw of unchanged pictures opens none of them. A picture
// the system cannot look at without opening is probed every time.
class HeaderProbes {
public:
    explicit HeaderProbes(System& system,
                          std::int64_t settledAfterMs = DirectoryLister::defaultSettledAfterMs);

    // Starts a redraw of the directory at path: only the probes of the redraw
    // before, in the same directory, stay at hand, so at most two windows'
    // worth are kept.
    void beginRedraw(const std::string& directory);
    // What probeBitmap gives for name under number, taken from what is kept
    // when the picture is unchanged.
    BitmapInfo probe(FileNumbers& files, int number, const std::string& name);

private:
    struct Kept {
        std::string name;
        FileStamp stamp;
        BitmapInfo info;
        bool shownNow = false;
    };

    System& system_;
    std::int64_t settledAfterMs_;
    std::string directory_;
    std::vector<Kept> kept_;
};

}  // namespace orvantix
