// Semaphores as Darwin has them: glibc's, without sem_timedwait, which Darwin lacks.
#ifndef SDK_SEMAPHORE_H
#define SDK_SEMAPHORE_H

#include_next <semaphore.h>
#pragma GCC poison sem_timedwait

#endif
