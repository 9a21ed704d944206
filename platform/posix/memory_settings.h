#pragma once
// How the process keeps the memory it frees.

namespace orvantix {

// Keeps freed memory for the next allocations instead of handing it back to
// the system at once: the reading of a large directory is then made again in
// pages already mapped, and leaving it costs no unmapping. The resident peak
// stays what it would be anyway; only its fall after a large directory waits.
void keepFreedMemoryForReuse();

}  // namespace orvantix
