// File control as Darwin has it: glibc's, without posix_fallocate and posix_fadvise, which Darwin
// lacks (it has fcntl's F_PREALLOCATE and F_RDADVISE instead).
#ifndef SDK_FCNTL_H
#define SDK_FCNTL_H

#include_next <fcntl.h>
#undef posix_fallocate
#undef posix_fadvise
#undef POSIX_FADV_NORMAL
#undef POSIX_FADV_RANDOM
#undef POSIX_FADV_SEQUENTIAL
#undef POSIX_FADV_WILLNEED
#undef POSIX_FADV_DONTNEED
#undef POSIX_FADV_NOREUSE
#pragma GCC poison posix_fallocate posix_fallocate64 posix_fadvise posix_fadvise64

#endif
