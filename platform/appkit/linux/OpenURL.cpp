// URL hand-over on freedesktop systems: the scheme's default handler, found through GIO and
// started here, so that "handed over" means its program really was executed.
#include "Gio.h"
#include "HandlerCommand.h"
#include "platform/appkit/System.h"
#include "platform/foundation/URL.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/close_range.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

// How long a started handler may still turn out to have failed: a wrapper (`env`, a script, a
// terminal) that cannot run what it names, or a handler that fails or crashes before it has read
// its argument, ends within it. Past it the handler counts as started. README.md (what "handed
// over" means on Linux) and share/brindlepad.1.in repeat it and change with it; the hand-over
// benchmark reads it from the facts tool.
constexpr auto startGracePeriod = std::chrono::milliseconds(500);

constexpr const char pidVariable[] = "GIO_LAUNCHED_DESKTOP_FILE_PID=";

// Runs in the child before exec, so it only writes into memory: the handler's pid goes into the
// space left for it in the environment, as GIO does.
void writeOwnPid(char *slot)
{
    char *out = slot;
    char digits[20];
    int count = 0;
    for (pid_t pid = getpid(); pid > 0 && count < 20; pid /= 10)
        digits[count++] = char('0' + pid % 10);
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
}

// Runs in the child before exec, where close_range cannot mark descriptors close-on-exec (a
// kernel before 5.11): marks every descriptor from 3 up that /proc lists, however high, reading
// the list into the stack rather than allocating. Without /proc, every number below the limit on
// descriptors is marked.
void markDescriptorsCloseOnExec()
{
    const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        for (long fd = 3, end = sysconf(_SC_OPEN_MAX); fd < end; ++fd)
            fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return;
    }
    alignas(8) char entries[4096];
    while (true) {
        const long length = syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (length <= 0)
            break;
        for (long at = 0; at < length;) {
            // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1),
            // then the name.
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, entries + at + 16, sizeof recordLength);
            const char *name = entries + at + 19;
            long fd = 0;
            for (; *name >= '0' && *name <= '9' && fd <= INT_MAX / 10; ++name)
                fd = fd * 10 + (*name - '0');
            if (*name == '\0' && name != entries + at + 19 && fd >= 3 && fd != folder)
                fcntl(int(fd), F_SETFD, FD_CLOEXEC);
            at += recordLength;
        }
    }
    close(folder);
}

// Waits a moment for the handler. On the window's thread it serves the windows meanwhile, which
// are painted and answer the desktop but take no input; elsewhere the thread sleeps.
void pauseServingWindows(std::chrono::milliseconds moment) noexcept
{
    const auto until = std::chrono::steady_clock::now() + moment;
    try {
        const QCoreApplication *application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()) {
            QEventLoop loop;
            QTimer::singleShot(moment, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (...) {
        // Nothing to serve the windows with: the rest of the moment is slept.
    }
    // The loop returns at once while the application ends.
    std::this_thread::sleep_until(until);
}

// The one rule for a started handler: ending within the grace period, it hands the URL over only
// with exit status 0, not with another status, by a signal, or unseen (SIGCHLD ignored, so the
// system reaped it). Still running at the end of it, it has started and is left running; init
// reaps it once the program has ended, moments after a hand-over.
bool startedWithin(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + startGracePeriod;
    auto moment = std::chrono::milliseconds(1);
    while (true) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (ended == 0 && now >= deadline)
            return true;
        pauseServingWindows(std::min(
            moment, std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - now, {}))));
        moment = std::min(moment * 2, std::chrono::milliseconds(16));
    }
}

// Starts the handler and answers, by the end of the grace period at the latest, whether it
// started; `started` is called once it runs.
bool start(const HandlerCommand &command, const std::function<void()> &started)
{
    std::vector<char *> argv;
    for (const std::string &argument : command.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> added;
    if (!command.desktopFile.empty()) {
        added.push_back("GIO_LAUNCHED_DESKTOP_FILE=" + command.desktopFile);
        added.push_back(std::string(pidVariable) + std::string(20, 'X'));
    }
    std::vector<char *> envp;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view name = std::string_view(*entry).substr(0, std::strcspn(*entry, "="));
        if (name != "GIO_LAUNCHED_DESKTOP_FILE" && name != "GIO_LAUNCHED_DESKTOP_FILE_PID")
            envp.push_back(*entry);
    }
    for (std::string &entry : added)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char *pidSlot = added.empty() ? nullptr : added.back().data() + sizeof(pidVariable) - 1;

    // Started vfork-style, as posix_spawn does: the child shares our memory until exec, so the
    // start costs the same however much the editor holds (fork copies the page tables), and a
    // failed exec is reported in memory. posix_spawn itself will not do: GIO puts the handler's
    // pid into its environment, and only the child knows it before exec. The child gets what
    // GLib's start would give it: the environment built above, standard input from /dev/null, no
    // descriptor beyond standard output and error, our signal mask, and SIGHUP, SIGINT, SIGTERM
    // and SIGCHLD at their defaults.
    struct Launch
    {
        char *const *argv;
        char *const *envp;
        const char *directory;
        char *pidSlot;
        sigset_t mask;
        int error = 0;
    } launch{argv.data(), envp.data(),
        command.workingDirectory.empty() ? nullptr : command.workingDirectory.c_str(), pidSlot, {}};
    const auto run = [](void *data) -> int {
        auto *launch = static_cast<Launch *>(data);
        // Every signal is blocked: no handler of ours may run on our memory in here.
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction action = {};
            if (sigaction(sig, nullptr, &action) != 0)
                continue;
            const bool reset = sig == SIGHUP || sig == SIGINT || sig == SIGTERM || sig == SIGCHLD;
            if (reset || (action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL)) {
                action = {};
                action.sa_handler = SIG_DFL;
                sigaction(sig, &action, nullptr);
            }
        }
        sigprocmask(SIG_SETMASK, &launch->mask, nullptr);
        if (launch->pidSlot)
            writeOwnPid(launch->pidSlot);
        // Where standard input was closed, /dev/null opens as it, and must then stay open.
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const bool input = null == STDIN_FILENO ? fcntl(null, F_SETFD, 0) == 0
                                                : null >= 0 && dup2(null, STDIN_FILENO) >= 0;
        if (!input || (launch->directory && chdir(launch->directory) != 0)) {
            launch->error = errno ? errno : EIO;
            _exit(127);
        }
        if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            markDescriptorsCloseOnExec();
        execvpe(launch->argv[0], launch->argv, launch->envp);
        launch->error = errno ? errno : ENOEXEC;
        _exit(127);
    };

    constexpr std::size_t stackSize = 256 * 1024;
    void *stack = mmap(
        nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &launch.mask);
    const pid_t child = clone(
        run, static_cast<char *>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
    pthread_sigmask(SIG_SETMASK, &launch.mask, nullptr);
    munmap(stack, stackSize);
    if (child < 0)
        return false;
    if (launch.error != 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        return false;
    }
    if (started) {
        try {
            started();
        } catch (...) {
            // What the windows do meanwhile does not change whether the handler started.
        }
    }
    return startedWithin(child);
}

// The URL's scheme, or empty where it has none.
std::string schemeOf(const std::string &url)
{
    const auto colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

// GIO's first lookup reads every desktop entry and starts GLib's worker thread, which watches their
// folders; later lookups answer from what it read and still see new handlers. GLib ends the process
// when it cannot make that thread, so GIO is first entered on a thread of the program's own: where
// that cannot be made, nothing is handed over and the text is kept.
class FirstLookup
{
public:
    // Starts the first lookup unless it has been started; false where no thread can be made.
    bool start(const std::string &scheme)
    {
        const std::lock_guard lock(m_mutex);
        if (m_state != State::notStarted)
            return true;
        try {
            std::thread([this, scheme] {
                try {
                    if (const Gio *gio = Gio::load()) {
                        if (GAppInfo *handler = gio->appInfoGetDefaultForURIScheme(scheme.c_str()))
                            gio->objectUnref(handler);
                    }
                } catch (...) {
                    // GIO could not be loaded: each hand-over tries again itself.
                }
                const std::lock_guard lock(m_mutex);
                m_state = State::done;
                m_done.notify_all();
            }).detach();
        } catch (const std::system_error &) {
            return false;
        }
        m_state = State::running;
        return true;
    }

    // Starts the first lookup if need be and waits until it is done; false where it cannot run.
    bool finish(const std::string &scheme)
    {
        if (!start(scheme))
            return false;
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_state == State::done; });
        return true;
    }

private:
    enum class State { notStarted, running, done };
    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::notStarted;
};

FirstLookup &firstLookup()
{
    static FirstLookup lookup;
    return lookup;
}

// Finds the scheme's handler and starts it; whatever throws here throws before it is started.
bool handOver(const URL &url, const std::function<void()> &started)
{
    const std::string &text = url.absoluteString();
    const std::string scheme = schemeOf(text);
    if (scheme.empty() || !firstLookup().finish(scheme))
        return false;
    const Gio *gio = Gio::load();
    if (!gio)
        return false;
    GAppInfo *found = gio->appInfoGetDefaultForURIScheme(scheme.c_str());
    if (!found)
        return false;
    const std::unique_ptr<GAppInfo, void (*)(gpointer)> handler(found, gio->objectUnref);
    // Started from its Exec line even when the entry is DBusActivatable: activation would go
    // through the session bus, which can block without end, and its answer says nothing about
    // whether the program started. The desktop entry keeps Exec for launchers that do this.
    if (!gio->typeCheckInstanceIsA(
            reinterpret_cast<GTypeInstance *>(found), gio->desktopAppInfoGetType()))
        return false;
    const std::optional<HandlerCommand> command
        = handlerCommand(*gio, reinterpret_cast<GDesktopAppInfo *>(found), text);
    return command && start(*command, started);
}

} // namespace

std::chrono::milliseconds system::handlerStartGracePeriod()
{
    return startGracePeriod;
}

void system::prepareToOpenURL(const URL &url)
{
    try {
        const std::string scheme = schemeOf(url.absoluteString());
        if (!scheme.empty())
            firstLookup().start(scheme); // else the hand-over tries again
    } catch (...) {
        // Memory ran out: the hand-over tries again.
    }
}

bool system::openURL(const URL &url, const std::function<void()> &started)
{
    try {
        return handOver(url, started);
    } catch (...) {
        // Memory ran out before the handler was started: nothing was handed over.
        return false;
    }
}

} // namespace platform
