// Blocks backed by huge pages, where the system offers them: one page fault for every 2 MiB that
// is first written instead of one for every 4 KiB.
#pragma once

#include <cstddef>

namespace platform {

// A block of at least `bytes` for std::free(), backed by huge pages; null where the system has
// none or the block is too small to gain from them, and the caller allocates as usual.
void *allocateOnHugePages(std::size_t bytes);

} // namespace platform
