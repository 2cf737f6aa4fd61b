// A time limit on the start: a display server or session bus that accepts the connection and
// never answers, or a thread that cannot start, would otherwise leave the program waiting, with no
// window and no word, for ever.
#pragma once

#include <string_view>

namespace platform {

// How long the program waits for its window before it gives up.
inline constexpr unsigned startupTimeLimitSeconds = 10;

// Starts the clock: unless stopStartupWatch() comes first, the process ends
// startupTimeLimitSeconds from now with the line last given to setStartupWait() on standard
// error and exit status 1. It needs no thread (SIGALRM), so it works where none can be started.
void watchStartup();

// The line to print should the time run out now: what the start is waiting for. Without one,
// it says only that the window did not appear in time.
void setStartupWait(std::string_view line = {});

// Whether watchStartup() has run and the window has not yet appeared.
bool startupWatched();

// The window is up: the watch ends.
void stopStartupWatch();

} // namespace platform
