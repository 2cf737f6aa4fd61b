// File status as Darwin has it: glibc's, with the times' members under Darwin's names
// (st_atimespec, st_mtimespec, st_ctimespec) and not under POSIX's, which Darwin lacks;
// st_atime and the like are the same on both.
#ifndef SDK_SYS_STAT_H
#define SDK_SYS_STAT_H

#include_next <sys/stat.h>
#define st_atimespec st_atim
#define st_mtimespec st_mtim
#define st_ctimespec st_ctim
#pragma GCC poison st_atim st_mtim st_ctim

#endif
