// Whether a debugger is attached, from the process's own flags in the kernel.
#include "platform/appkit/System.h"

#include <sys/sysctl.h>
#include <unistd.h>

namespace platform::system {

bool beingDebugged()
{
    // sysctl() is a system call, with nothing to allocate or lock in the process.
    int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, getpid()};
    kinfo_proc info = {};
    size_t size = sizeof info;
    if (sysctl(name, sizeof name / sizeof name[0], &info, &size, nullptr, 0) != 0)
        return false;
    return (info.kp_proc.p_flag & P_TRACED) != 0;
}

} // namespace platform::system
