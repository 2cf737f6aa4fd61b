// Fontconfig's configuration and font caches, loaded on a second processor while Qt starts. It
// needs nothing of the program, so the start-up benchmark's floor loads fontconfig the same way.
#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>

namespace platform::system {

// Runs FcInit() on another processor while Qt loads its plugins and connects, so that Qt's own
// FcInit(), at the first text measured, finds the configuration and caches loaded. FcInit() is
// thread-safe: whichever call comes first, one configuration is kept. The thread is not joinable
// when there is nothing to load ahead; where Qt's start will change the environment, which
// fontconfig reads all through its loading, or where there is no thread to be had, FcInit() runs
// here, before Qt.
inline std::thread loadFontconfigAhead()
{
    // Looked up, not linked: linking it would put fontconfig early in the loader's search order
    // for every symbol. A Qt without fontconfig has none to load.
    const auto init = reinterpret_cast<decltype(&FcInit)>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return {};

    // Qt's platform plugins take the launcher's start-up notification token out of the
    // environment while they connect (the X11 plugin DESKTOP_STARTUP_ID), and glibc's unsetenv()
    // moves the other variables under a getenv() on another thread.
    if (std::getenv("DESKTOP_STARTUP_ID") || std::getenv("XDG_ACTIVATION_TOKEN")) {
        init();
        return {};
    }

    // Linux tends to queue a new thread on its parent's processor, where one would wait for the
    // other; so whichever of the two runs first sends the thread to the other processors. With
    // one processor there is no thread.
    cpu_set_t others;
    CPU_ZERO(&others);
    if (sched_getaffinity(0, sizeof others, &others) != 0) {
        init();
        return {};
    }
    const int current = sched_getcpu();
    if (current >= 0 && current < CPU_SETSIZE)
        CPU_CLR(current, &others);
    if (CPU_COUNT(&others) == 0) {
        init();
        return {};
    }
    try {
        std::thread fonts([others, init] {
            sched_setaffinity(0, sizeof others, &others);
            init();
        });
        pthread_setaffinity_np(fonts.native_handle(), sizeof others, &others);
        return fonts;
    } catch (const std::system_error &) {
        init(); // no thread to spare
        return {};
    }
}

} // namespace platform::system
