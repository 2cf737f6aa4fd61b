// Time as Darwin has it: glibc's, without POSIX timers, clock_nanosleep and Linux's own clocks,
// which Darwin lacks.
#ifndef SDK_TIME_H
#define SDK_TIME_H

#include_next <time.h>
#undef CLOCK_REALTIME_COARSE
#undef CLOCK_MONOTONIC_COARSE
#undef CLOCK_BOOTTIME
#undef CLOCK_REALTIME_ALARM
#undef CLOCK_BOOTTIME_ALARM
#undef CLOCK_TAI
#pragma GCC poison timer_create timer_delete timer_settime timer_gettime timer_getoverrun
#pragma GCC poison clock_nanosleep

#endif
