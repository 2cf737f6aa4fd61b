// The kernel's process information as the Mac's debugger check reads it: the names and the one
// field it uses, so that the check compiles here against glibc. Not the layout of the real
// structure, which only a Mac's own header gives.
#ifndef SYS_SYSCTL_H
#define SYS_SYSCTL_H

#include <stddef.h>
#include <sys/types.h>

#define CTL_KERN 1
#define KERN_PROC 14
#define KERN_PROC_PID 1
#define P_TRACED 0x00000800

struct extern_proc
{
    int p_flag;
};

struct kinfo_proc
{
    struct extern_proc kp_proc;
};

#ifdef __cplusplus
extern "C" {
#endif
int sysctl(int *name, unsigned int namelen, void *oldp, size_t *oldlenp, void *newp, size_t newlen);
#ifdef __cplusplus
}
#endif

#endif
