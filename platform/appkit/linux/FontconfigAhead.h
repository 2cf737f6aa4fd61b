// Fontconfig's configuration and font caches, loaded on a second processor while Qt starts. A
// header of its own, needing nothing of the program, so that the start-up benchmark's floor loads
// fontconfig ahead in the very same way.
#pragma once

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>

namespace platform::system {

// Qt's font database begins with FcInit() when the first widget measures text: fontconfig then
// parses its XML configuration and maps its font caches, several milliseconds in which nothing of
// Qt or the display is needed. Begun before Qt starts, it runs while Qt loads its plugins and
// connects; Qt's own FcInit() then finds it done. Fontconfig is thread-safe, and should Qt get
// there first, both load and one configuration is kept. The thread is not joinable where there is
// nothing to load ahead or no thread to be had.
inline std::thread loadFontconfigAhead()
{
    // It is the fontconfig that Qt's GUI library brought in, looked up rather than linked: linked,
    // it would stand early in the order in which the loader looks for every symbol of every
    // library, which costs more than the one lookup here. Without it (a Qt without fontconfig),
    // there is nothing to load ahead.
    const auto init = reinterpret_cast<decltype(&FcInit)>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return {};

    // Linux tends to queue a new thread on its parent's processor, where one of them then waits
    // for milliseconds, which would cost the start what the thread saves: so the thread is sent to
    // the others at once, by the first of the two that runs. With only the one processor there is
    // no thread.
    cpu_set_t others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof others, &others) != 0)
        return {};
    const int current = sched_getcpu();
    if (current >= 0 && current < CPU_SETSIZE)
        CPU_CLR(current, &others);
    if (CPU_COUNT(&others) == 0)
        return {};
    try {
        std::thread fonts([others, init] {
            sched_setaffinity(0, sizeof others, &others);
            init();
        });
        pthread_setaffinity_np(fonts.native_handle(), sizeof others, &others);
        return fonts;
    } catch (const std::system_error &) {
        return {}; // no thread to spare: Qt loads it when it needs it
    }
}

} // namespace platform::system
