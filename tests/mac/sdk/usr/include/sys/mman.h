// Memory mappings as Darwin has them: glibc's, without the mapping flags and advice that only
// Linux knows (Darwin has no MAP_POPULATE, no transparent huge pages, no MAP_STACK).
#ifndef SDK_SYS_MMAN_H
#define SDK_SYS_MMAN_H

#include_next <sys/mman.h>
#undef MAP_32BIT
#undef MAP_DENYWRITE
#undef MAP_EXECUTABLE
#undef MAP_FIXED_NOREPLACE
#undef MAP_GROWSDOWN
#undef MAP_HUGETLB
#undef MAP_HUGE_MASK
#undef MAP_HUGE_SHIFT
#undef MAP_LOCKED
#undef MAP_NONBLOCK
#undef MAP_POPULATE
#undef MAP_SHARED_VALIDATE
#undef MAP_STACK
#undef MAP_SYNC
#undef MADV_COLD
#undef MADV_DODUMP
#undef MADV_DOFORK
#undef MADV_DONTDUMP
#undef MADV_DONTFORK
#undef MADV_DONTNEED_LOCKED
#undef MADV_HUGEPAGE
#undef MADV_HWPOISON
#undef MADV_KEEPONFORK
#undef MADV_MERGEABLE
#undef MADV_NOHUGEPAGE
#undef MADV_PAGEOUT
#undef MADV_POPULATE_READ
#undef MADV_POPULATE_WRITE
#undef MADV_REMOVE
#undef MADV_UNMERGEABLE
#undef MADV_WIPEONFORK

#endif
