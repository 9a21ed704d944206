#include "platform/posix/memory_settings.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace orvantix {

// The GNU C library unmaps large blocks at once and trims its heap eagerly;
// where its settings are not there the allocator keeps its own habits.
void keepFreedMemoryForReuse() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    constexpr int largestKeptBlock = 64 << 20;  // far beyond the largest directory reading
    (void)::mallopt(M_MMAP_THRESHOLD, largestKeptBlock);
    (void)::mallopt(M_TRIM_THRESHOLD, largestKeptBlock);
#endif
}

}  // namespace orvantix
