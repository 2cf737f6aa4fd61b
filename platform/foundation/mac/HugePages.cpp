// macOS gives user programs no huge pages of their own choosing; its allocator already maps large
// blocks lazily in big regions.
#include "platform/foundation/HugePages.h"

namespace platform {

void *allocateOnHugePages(std::size_t)
{
    return nullptr;
}

} // namespace platform
