#pragma once
// The number under which a system backend holds a file or directory open.

#include <cstdint>

namespace orvantix {

using SystemHandle = std::intptr_t;
constexpr SystemHandle noHandle = -1;

}  // namespace orvantix
