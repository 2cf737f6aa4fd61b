// Preloaded into a program under callgrind: ends it the first time its event loop would wait
// for input once a window has been flushed to the screen, so that the instruction count runs
// from exec to a fixed, reproducible "idle" point rather than to a time that varies.
#include <atomic>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

static std::atomic<bool> flushed;

// QBackingStore::flush(const QRegion &, QWindow *, const QPoint &): every widget paint reaches
// the screen through it, and QtWidgets calls it across the library boundary.
extern "C" void _ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint(
    void *self, const void *region, void *window, const void *offset)
{
    static void (*real)(void *, const void *, void *, const void *);
    if (!real)
        real = reinterpret_cast<void (*)(void *, const void *, void *, const void *)>(
            dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    real(self, region, window, offset);
    flushed = true;
}

// Idle: a wait that would block (timeout other than 0) with nothing ready yet. Only the thread
// that painted counts; Qt's other threads wait in poll too.
static int idleNow(struct pollfd *fds, nfds_t count, int timeout)
{
    static int (*real)(struct pollfd *, nfds_t, int);
    if (!real)
        real = reinterpret_cast<int (*)(struct pollfd *, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
    if (timeout != 0 && flushed && getpid() == gettid()) {
        const int ready = real(fds, count, 0);
        if (ready != 0)
            return ready;
        _exit(0);
    }
    return real(fds, count, timeout);
}

extern "C" int poll(struct pollfd *fds, nfds_t count, int timeout)
{
    return idleNow(fds, count, timeout);
}
