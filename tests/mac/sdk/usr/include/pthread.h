// Threads as Darwin has them: glibc's, without barriers, spin locks, timed locks and a choice of
// clock for condition variables, which Darwin lacks.
#ifndef SDK_PTHREAD_H
#define SDK_PTHREAD_H

#include_next <pthread.h>
#pragma GCC poison pthread_barrier_init pthread_barrier_wait pthread_barrier_destroy
#pragma GCC poison pthread_spin_init pthread_spin_lock pthread_spin_trylock pthread_spin_unlock
#pragma GCC poison pthread_spin_destroy pthread_mutex_timedlock pthread_rwlock_timedrdlock
#pragma GCC poison pthread_rwlock_timedwrlock pthread_condattr_setclock pthread_condattr_getclock

#endif
