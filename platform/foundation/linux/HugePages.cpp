// Transparent huge pages on Linux: a block aligned to a whole huge page and advised to use them.
#include "platform/foundation/HugePages.h"

#include <cstdlib>
#include <sys/mman.h>

namespace platform {

void *allocateOnHugePages(std::size_t bytes)
{
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    if (bytes < 2 * hugePage)
        return nullptr;
    // The caller has refused sizes near the top of the range, so this cannot wrap around.
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void *block = std::aligned_alloc(hugePage, rounded);
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE); // advice only; failure changes nothing
    return block;
}

} // namespace platform
