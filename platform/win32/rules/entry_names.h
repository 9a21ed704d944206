#pragma once
// The names Windows programs can make and open in a folder. The backend
// reaches every name through the extended path form, which takes a name as it
// is; a file made under a name outside these rules (a device's name, a
// trailing dot) is one that Explorer and most programs cannot open or remove,
// so the backend makes none. Pure, so it is tested on every build.

#include <string_view>

namespace orvantix::win32 {

// Whether the last name of path (after its last "\" or "/", or a drive's
// colon) is a device's: CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in
// any case, with any extension, blanks after it or a colon.
bool isDeviceName(std::u16string_view path);

// What keeps the last name of path from being a file's name.
enum class EntryNameFault {
    none,
    tooLong,     // longer than the 255 UTF-16 units a folder entry holds
    notAllowed,  // a character no name may hold (< > : " / \ | ? * or a control
                 // character), or a dot or blank at its end
    device,      // a device's name
};

// The fault of the last name of path, the longest first, then the
// characters, then a device's name; none for a name a file may have.
EntryNameFault entryNameFault(std::u16string_view path);

}  // namespace orvantix::win32
