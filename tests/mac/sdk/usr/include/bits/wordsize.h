// glibc's x86_64 headers take every other processor for a 32-bit one; both Apple targets have
// 64-bit pointers and longs.
#define __WORDSIZE 64
#define __WORDSIZE_TIME64_COMPAT32 1
#define __SYSCALL_WORDSIZE 64
