// The watch over the start. The program gives up only on a wait whose answer does not come (a
// display server or session bus that takes the connection and never answers, a thread that cannot
// start), never on a start that is slow but getting answers or working, and says what it awaited.
#pragma once

#include <string_view>

namespace platform {

// How long a wait may go without any answer, and how long a thread that could not be started
// may keep the window from being drawn, before the program gives up on its start.
inline constexpr unsigned startupSilenceSeconds = 10;

// How long a start may take in all, working or not: far beyond any real start, it ends only one
// that works without end (fontconfig reading a configuration file that never ends).
inline constexpr unsigned startupBackstopSeconds = 180;

// What the start is doing, in its order.
enum class StartupStage {
    Fonts, // loading fontconfig's configuration and caches
    Display, // connecting to the display server
    SessionBus, // Qt's accessibility support asking the session bus
    AccessibilityBus, // Qt's accessibility support connecting to the accessibility bus, which
                      // comes within another stage, the event loop's included
    Window, // making and showing the window
    FirstFrame, // the window shown, in the event loop, waiting to draw its first frame
};

// What counts as an answer while a stage waits.
enum class StartupProgress {
    Any, // the process being woken (a reply read, a file read) or working on a processor
    DisplayTraffic, // the display connection's own reader being woken, by anything the server
                    // sends (system::displayConnectionWakeups()): in the event loop the
                    // program's own timers wake the process as well
};

// Starts the watch, in the Fonts stage. Unless stopStartupWatch() comes first, the process ends
// with a line on standard error and status 1 once the current stage has waited
// startupSilenceSeconds without an answer, once a thread failure has kept the window from
// being drawn that long, or once the start has taken startupBackstopSeconds. It needs no thread
// (a timer signal), so it works where none can be started. While a debugger is attached to the
// process the clock stands still.
void watchStartup();

// Enters a stage: `line` is what the program says should the stage get no answer; empty where
// the stage waits for no server here, and only the backstop applies.
void enterStartupStage(StartupStage stage, std::string_view line = {},
    StartupProgress progress = StartupProgress::Any);

// The stage the start is in, while startupWatched().
StartupStage currentStartupStage();

// Goes back to a stage entered before, for a wait that came in the middle of it: the stage keeps
// the line and progress it was entered with, and its silence is counted afresh.
void resumeStartupStage(StartupStage stage);

// A thread that the start needs could not be started: `line` says so once the window has not
// been drawn within startupSilenceSeconds of now.
void startupThreadFailed(std::string_view line);

// Whether watchStartup() has run and the window has not yet drawn its first frame.
bool startupWatched();

// The window has drawn its first frame: the watch ends.
void stopStartupWatch();

} // namespace platform
