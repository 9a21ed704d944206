#pragma once
// The temporaries the Windows backend names ".<entry>.<pid>.XXXXXX" beside a
// table, told apart from other names, so that those of a writer that was
// killed outright can be found and removed. Pure, so it is tested on every build.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvantix::win32 {

// ".<entry>." with the entry cut as the temporary names of a writer whose
// process number has pidDigits digits cut it.
std::u16string temporaryPrefix(std::u16string_view entry, std::size_t pidDigits);

// The process number in name when name is prefix, a number and "." and the
// letters of a temporary; 0 for any other name.
std::uint32_t temporaryWriterOf(std::u16string_view name, std::u16string_view prefix);

}  // namespace orvantix::win32
