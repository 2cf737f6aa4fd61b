// Signals as Darwin has them: glibc's, without the real-time signals and the calls that wait for
// or queue them, which Darwin lacks.
#ifndef SDK_SIGNAL_H
#define SDK_SIGNAL_H

#include_next <signal.h>
#undef SIGRTMIN
#undef SIGRTMAX
#pragma GCC poison sigtimedwait sigwaitinfo sigqueue

#endif
