// The names Windows programs can make in a folder: none that is a device's,
// holds a forbidden character, ends in a dot or a blank, or is too long.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/rules/entry_names.h"
#include "platform/win32/rules/wide_text.h"

namespace orvantix::win32 {
namespace {

struct DeviceCase {
    const char* name;
    bool device;
};

TEST(EntryNames, DevicesAreTheReservedNamesInAnyCaseWithAnyExtension) {
    const DeviceCase cases[] = {
        {"NUL", true},
        {"nul", true},
        {"Nul.txt", true},
        {"CON", true},
        {"con.bmp", true},
        {"con.bmp_16.txt", true},
        {"PRN", true},
        {"aux.tar.gz", true},
        {"COM1", true},
        {"com9.txt", true},
        {"LPT1", true},
        {"lpt9.bmp", true},
        {"NUL ", true},
        {"nul .txt", true},
        {"NUL.", true},
        {"COM1:", true},
        {"D:NUL", true},
        {"pictures\\nul.txt", true},
        {"C:\\x/y/CON", true},
        {"COM0", false},
        {"LPT10", false},
        {"COM", false},
        {"NULL", false},
        {"CONSOLE.txt", false},
        {"nul-table.txt", false},
        {"x.nul", false},
        {"nul\\x.txt", false},
        {" NUL", false},
        {"", false},
        {"logo.bmp_16.txt", false},
        {"\xC3\x9CNUL", false},
    };
    for (const DeviceCase& c : cases)
        EXPECT_EQ(isDeviceName(wideFromUtf8(c.name)), c.device) << c.name;
}

struct FaultCase {
    std::string name;
    EntryNameFault fault;
};

TEST(EntryNames, FaultsAreTheLengthTheCharactersAndTheDevicesInThatOrder) {
    const std::string longest(255, 'a');
    const FaultCase cases[] = {
        {"logo.bmp_16.txt", EntryNameFault::none},
        {"C:\\Bilder\\Gr\xC3\xB6\xC3\x9F"
         "e.bmp_16.txt",
         EntryNameFault::none},
        {longest, EntryNameFault::none},
        // 255 characters of UTF-16, each three bytes of UTF-8: the limit is in units.
        {[] {
             std::string s;
             for (int i = 0; i < 255; ++i) s += "\xE2\x82\xAC";
             return s;
         }(),
         EntryNameFault::none},
        {longest + "a", EntryNameFault::tooLong},
        {"folder\\" + longest, EntryNameFault::none},
        {longest + "a\\x.txt", EntryNameFault::none},
        {"a?b.txt", EntryNameFault::notAllowed},
        {"a*b.txt", EntryNameFault::notAllowed},
        {"a<b.txt", EntryNameFault::notAllowed},
        {"a>b.txt", EntryNameFault::notAllowed},
        {"a|b.txt", EntryNameFault::notAllowed},
        {"a\"b.txt", EntryNameFault::notAllowed},
        {"D:a:b.txt", EntryNameFault::notAllowed},
        {"a\tb.txt", EntryNameFault::notAllowed},
        {"x.txt.", EntryNameFault::notAllowed},
        {"x.txt ", EntryNameFault::notAllowed},
        {"NUL.", EntryNameFault::notAllowed},
        {"D:x.txt", EntryNameFault::none},
        {"NUL", EntryNameFault::device},
        {"pictures/con.bmp_16.txt", EntryNameFault::device},
        {longest + "a.nul", EntryNameFault::tooLong},
    };
    for (const FaultCase& c : cases)
        EXPECT_EQ(entryNameFault(wideFromUtf8(c.name)), c.fault) << c.name;
}

}  // namespace
}  // namespace orvantix::win32
