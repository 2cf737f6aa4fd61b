// The start-up's time limit over alarm(): the handler only writes a line prepared beforehand and
// calls _exit(), both safe in a signal handler, whatever the interrupted code was doing.
#include "StartupWatchdog.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// Two lines, so that a new one is written while the handler could still be reading the other;
// `current` flips only once the new one is complete.
struct PreparedLine
{
    char text[1024];
    std::size_t length;
};
PreparedLine lines[2];
volatile std::sig_atomic_t current = 0;
volatile std::sig_atomic_t watching = 0;

extern "C" void giveUp(int)
{
    const PreparedLine &line = lines[current];
    // Nothing useful is left to do if standard error cannot take it.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.text, line.length);
    _exit(1);
}

} // namespace

void setStartupWait(std::string_view line)
{
    static const std::string windowDidNotAppear = "brindlepad: its window did not appear within "
        + std::to_string(startupTimeLimitSeconds) + " seconds\n";
    if (line.empty())
        line = windowDidNotAppear;
    PreparedLine &next = lines[1 - current];
    // A line that does not fit is cut, its line feed kept.
    const std::size_t length = std::min(line.size(), sizeof next.text - 1);
    std::memcpy(next.text, line.data(), length);
    if (length < line.size())
        next.text[length - 1] = '\n';
    next.length = length;
    // The line is complete before the handler can see it, whatever the compiler reorders.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    current = 1 - current;
}

void watchStartup()
{
    setStartupWait();
    struct sigaction action = {};
    action.sa_handler = giveUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    watching = 1;
    alarm(startupTimeLimitSeconds);
}

bool startupWatched()
{
    return watching != 0;
}

void stopStartupWatch()
{
    if (!watching)
        return;
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    watching = 0;
}

} // namespace platform
