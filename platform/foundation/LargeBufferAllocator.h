// An allocator for buffers that may grow to many megabytes, such as the text of a long list:
// large blocks are backed by huge pages where the system offers them, which spares the kernel
// a page fault for every 4 KiB that is first written.
#pragma once

#include "HugePages.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace platform {

template <typename T> class LargeBufferAllocator
{
public:
    using value_type = T;

    LargeBufferAllocator() = default;
    template <typename U> LargeBufferAllocator(const LargeBufferAllocator<U> &) noexcept { }

    // As std::allocator: no block may exceed the largest pointer difference.
    std::size_t max_size() const noexcept
    {
        return std::size_t(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    }

    T *allocate(std::size_t count)
    {
        // Refused before any arithmetic, as std::allocator refuses it, so that neither the size
        // nor its round-up to whole huge pages can wrap around to a small block.
        if (count > max_size()) {
            if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
                throw std::bad_array_new_length();
            throw std::bad_alloc();
        }
        const std::size_t bytes = count * sizeof(T);
        void *block = allocateOnHugePages(bytes);
        if (!block)
            block = std::malloc(bytes ? bytes : 1);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T *>(block);
    }

    void deallocate(T *block, std::size_t) noexcept { std::free(block); }

    template <typename U>
    friend bool operator==(const LargeBufferAllocator &, const LargeBufferAllocator<U> &)
    {
        return true;
    }
};

} // namespace platform
