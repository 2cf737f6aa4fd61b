// The watch over the start on POSIX systems, over a timer signal. The handler reads only lock-free
// atomics and the lines they publish, each complete before it is published, and calls only
// async-signal-safe functions (getrusage(), the system's debugger check and display count, write(),
// _exit()), so it works whatever it interrupts.
//
// A stage is given up on only after startupSilenceSeconds in which no tick saw progress: a thread
// woken by a reply or a disk read counts a voluntary context switch, a working thread counts
// processor time. Where every thread sleeps on a server that never answers, nothing but the tick
// wakes the process, so neither count passes what a tick alone adds and the silence runs out. In
// the event loop the program's own timers wake it as well, so there only the display reader's
// wake-ups count.
#include "platform/appkit/StartupWatch.h"

#include "platform/appkit/System.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int ticksPerSecond = 2;
constexpr int stageCount = static_cast<int>(StartupStage::FirstFrame) + 1;
// What a tick alone adds to a sleeping process: one voluntary switch, and far less processor time
// than any work uses.
constexpr long switchesOfATick = 1;
constexpr long workingMicroseconds = 10'000;

struct PreparedLine
{
    char text[1024];
    std::size_t length = 0;

    void set(std::string_view line)
    {
        // A line that does not fit is cut, its line feed kept.
        length = std::min(line.size(), sizeof text - 1);
        std::memcpy(text, line.data(), length);
        if (length < line.size())
            text[length - 1] = '\n';
    }
};

// Each stage's line and what counts as its progress, written while another stage is current.
struct StageWait
{
    PreparedLine line;
    StartupProgress progress = StartupProgress::Any;
};
StageWait stageWaits[stageCount];
PreparedLine threadFailureLine;

constexpr std::string_view backstopLines[stageCount] = {
    "brindlepad: gave up after 3 minutes still loading the fonts\n",
    "brindlepad: gave up after 3 minutes still connecting to the display\n",
    "brindlepad: gave up after 3 minutes still waiting for the session bus\n",
    "brindlepad: gave up after 3 minutes still connecting to the accessibility bus\n",
    "brindlepad: gave up after 3 minutes still making its window\n",
    "brindlepad: gave up after 3 minutes still waiting to draw its window\n",
};
static_assert(startupBackstopSeconds == 180, "the backstop's lines say 3 minutes");

// Written on the main thread (release, after what they publish), read by the handler on
// whichever thread takes the signal (acquire).
std::atomic<int> currentStage{-1}; // -1: not watching
std::atomic<bool> threadFailed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The handler's own state, which one handler at a time touches.
std::atomic_flag inHandler = ATOMIC_FLAG_INIT;
struct HandlerState
{
    int stage = -1;
    long switches = 0;
    long microseconds = 0;
    long displayWakeups = -1;
    int silentTicks = 0;
    int ticks = 0;
    int ticksSinceThreadFailure = -1;
} watch;

[[noreturn]] void giveUp(const char *text, std::size_t length)
{
    // Nothing useful is left to do if standard error cannot take it.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, length);
    _exit(1);
}

void tick()
{
    const int stage = currentStage.load(std::memory_order_acquire);
    if (stage < 0)
        return;
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const long switches = usage.ru_nvcsw;
    const long microseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000L
        + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    const StageWait &wait = stageWaits[stage];
    const long displayWakeups = wait.progress == StartupProgress::DisplayTraffic
        ? system::displayConnectionWakeups()
        : -1;
    const bool progressed = stage != watch.stage
        || (wait.progress == StartupProgress::DisplayTraffic
                ? displayWakeups >= 0 && displayWakeups != watch.displayWakeups
                : switches - watch.switches > switchesOfATick
                    || microseconds - watch.microseconds > workingMicroseconds);
    watch.stage = stage;
    watch.switches = switches;
    watch.microseconds = microseconds;
    watch.displayWakeups = displayWakeups;
    // While a debugger holds the program, it waits for no one else.
    if (system::beingDebugged())
        return;
    watch.silentTicks = progressed ? 0 : watch.silentTicks + 1;
    ++watch.ticks;
    if (threadFailed.load(std::memory_order_acquire)
        && ++watch.ticksSinceThreadFailure >= int(startupSilenceSeconds) * ticksPerSecond)
        giveUp(threadFailureLine.text, threadFailureLine.length);
    if (wait.line.length > 0 && watch.silentTicks >= int(startupSilenceSeconds) * ticksPerSecond)
        giveUp(wait.line.text, wait.line.length);
    if (watch.ticks >= int(startupBackstopSeconds) * ticksPerSecond)
        giveUp(backstopLines[stage].data(), backstopLines[stage].size());
}

extern "C" void onTick(int)
{
    const int savedErrno = errno;
    if (!inHandler.test_and_set(std::memory_order_acquire)) {
        tick();
        inHandler.clear(std::memory_order_release);
    }
    errno = savedErrno;
}

} // namespace

void watchStartup()
{
    struct sigaction action = {};
    action.sa_handler = onTick;
    // The tick interrupts whatever waits; the waits go on after it.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    currentStage.store(static_cast<int>(StartupStage::Fonts), std::memory_order_release);
    itimerval every = {};
    every.it_interval.tv_usec = 1'000'000 / ticksPerSecond;
    every.it_value = every.it_interval;
    setitimer(ITIMER_REAL, &every, nullptr);
}

void enterStartupStage(StartupStage stage, std::string_view line, StartupProgress progress)
{
    // A stage's wait is written while another stage is current, before the stage is published.
    // The fonts stage, entered again once Qt has started, keeps the backstop alone it began with,
    // and nothing is written.
    const int current = currentStage.load(std::memory_order_relaxed);
    if (current < 0 || current == static_cast<int>(stage))
        return;
    StageWait &wait = stageWaits[static_cast<int>(stage)];
    if (!line.empty() || progress != wait.progress || wait.line.length != 0) {
        wait.line.set(line);
        wait.progress = progress;
    }
    currentStage.store(static_cast<int>(stage), std::memory_order_release);
}

StartupStage currentStartupStage()
{
    return static_cast<StartupStage>(currentStage.load(std::memory_order_relaxed));
}

void resumeStartupStage(StartupStage stage)
{
    if (startupWatched())
        currentStage.store(static_cast<int>(stage), std::memory_order_release);
}

void startupThreadFailed(std::string_view line)
{
    if (!startupWatched() || threadFailed.load(std::memory_order_relaxed))
        return;
    threadFailureLine.set(line);
    threadFailed.store(true, std::memory_order_release);
}

bool startupWatched()
{
    return currentStage.load(std::memory_order_relaxed) >= 0;
}

void stopStartupWatch()
{
    if (!startupWatched())
        return;
    // The handler stays: a tick already under way finds the watch over, and a handler, unlike an
    // ignored signal, is not inherited by the programs started later.
    currentStage.store(-1, std::memory_order_release);
    const itimerval never = {};
    setitimer(ITIMER_REAL, &never, nullptr);
}

} // namespace platform
