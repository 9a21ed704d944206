// The yardstick for a batch: every picture named on the command line turned
// into its format-1 table the shortest way (read, format, write, sync, rename
// per picture, see limit_conversion.h), with nothing else done between them.
// Exit status 1 when any picture could not be converted.

#include "limit_conversion.h"

int main(int argc, char** argv) {
    const orvantix::bench::LimitStamp stamp{3, 7, 2024, 9, 5, 2};
    int status = 0;
    for (int i = 1; i < argc; ++i)
        if (orvantix::bench::convertAtTheLimit(argv[i], 1, stamp) == 0) status = 1;
    return status;
}
