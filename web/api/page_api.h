#pragma once
// What the web page asks of the converter, as plain C++ over bytes in memory:
// a picture read, a picture converted to a table, a table checked, a table
// decoded to the colours a display shows. The page's exported C functions
// (web/module/) are a thin layer over these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"

namespace orvantix::web {

enum class Outcome { done, refused };

// Everything one call hands back; the fields a call does not fill stay empty.
struct PageResult {
    Outcome outcome = Outcome::refused;
    std::string message;          // the refusal or failure text; empty when done
    std::string note;             // what the program notes about a converted picture, if anything
    std::string fileName;         // the table's file name, such as "logo.bmp_16.txt"
    std::string text;             // the table, or the check report
    std::uint32_t byteCount = 0;  // the table's own count, as the result screen shows it
    // The program memory the table's data take in a Bascom program
    // (writers/program_memory.h): the byte count and a byte for each data
    // line that ends on an odd byte.
    std::uint32_t programBytes = 0;
    int format = 0;               // the menu entry of a format of the table
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Bits per pixel of a bitmap the program's own check read; 0 for a
    // picture the decoder of other formats read.
    int depth = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, top row first, width x height of them
};

// What is done to a picture before its table, as `convert --fit` and
// `convert --dither` do: fit scales a picture larger than the display down to
// it (a bitmap refused only for its size is read without anyPicture), dither
// reduces the colours by error diffusion. Neither changes a table otherwise.
struct PageStages {
    bool fit = false;
    bool dither = false;
};

// The picture's size and depth, or the refusal the program would show for it.
// anyPicture also reads what the bitmap check refuses through the decoder of
// other formats, as `orvantix convert --any-picture` does; with stages.fit the
// size is the one the table will have.
PageResult readPicture(std::string_view picture, bool anyPicture, PageStages stages = {});

// The table the program writes for picture under name in the format whose
// menu entry is format, with the label stamp given, with its file name and
// byte count, and the colours the table holds in pixels; or the refusal the
// program would show (also for a number no format has). A
// labelName makes the table one for a program among others, as `convert
// --name` does; the page checks it first with labelNameProblem.
PageResult convertPicture(std::string_view picture, std::string_view name, int format,
                          const LocalTime& stamp, bool anyPicture,
                          std::string_view labelName = {}, PageStages stages = {});

// Why labelName cannot begin a table's labels, in the words `convert --name`
// uses; "" for a name it can.
std::string labelNameProblem(std::string_view labelName);

// The check of a table, as `orvantix check --verbose NAME` prints it: text has
// a line "NAME:LINE: what is wrong" for each problem, then the verdict line;
// outcome done only when the table is whole. format, size and byte count are
// those the table names, as far as it tells.
PageResult checkTable(std::string_view table, std::string_view name);

// The colours of a whole table as a display shows them; refused with the
// program's message when the table is not whole.
PageResult decodeTable(std::string_view table);

}  // namespace orvantix::web
