// URL hand-over on freedesktop systems: the scheme's default handler, found through GIO and
// started here, so that "handed over" means its program really was executed.
#include "Gio.h"
#include "HandlerCommand.h"
#include "platform/appkit/System.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/close_range.h>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

// How long a started handler may still turn out to be unable to run what it names: `env`, a
// wrapper script or a terminal that cannot exec its program exits with 126 or 127 at once.
// Past it, the handler counts as started whatever it does later.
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

// Whether the child turned out unable to start within the grace period; reaps it if it ended,
// and leaves a thread to reap it otherwise, so that it never lingers as a zombie.
bool failedToStart(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + startGracePeriod;
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
        if (ended < 0 && errno != EINTR)
            return false; // reaped elsewhere (SIGCHLD ignored): it did start
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return false;
}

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

    // Started vfork-style, as posix_spawn starts a program: the child shares our memory until it
    // has executed the handler, so the start costs the same however much memory the editor
    // holds (fork would copy our page tables), and a failed exec is reported back in memory. The
    // child inherits what GLib's start gave it: our environment as built above, standard input
    // from /dev/null, no descriptor beyond standard output and error, our signal mask, and
    // SIGHUP, SIGINT, SIGTERM and SIGCHLD at their defaults.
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
        // (Where standard input was closed, /dev/null opens as it: then it must stay open.)
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const bool input = null == STDIN_FILENO ? fcntl(null, F_SETFD, 0) == 0
                                                : null >= 0 && dup2(null, STDIN_FILENO) >= 0;
        if (!input || (launch->directory && chdir(launch->directory) != 0)) {
            launch->error = errno ? errno : EIO;
            _exit(127);
        }
        if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3, end = int(sysconf(_SC_OPEN_MAX)); fd < end && fd < 65536; ++fd)
                fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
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
    if (started)
        started();
    return !failedToStart(child);
}

} // namespace

bool system::openURL(const URL &url, const std::function<void()> &started)
{
    const std::string &text = url.absoluteString();
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const Gio *gio = Gio::load();
    if (!gio)
        return false;
    GAppInfo *handler = gio->appInfoGetDefaultForURIScheme(text.substr(0, colon).c_str());
    if (!handler)
        return false;
    // Started from its Exec line even when the entry is DBusActivatable: activation would go
    // through the session bus, which can block without end, and its answer says nothing about
    // whether the program started. The desktop entry keeps Exec for launchers that do this.
    std::optional<HandlerCommand> command;
    if (gio->typeCheckInstanceIsA(
            reinterpret_cast<GTypeInstance *>(handler), gio->desktopAppInfoGetType()))
        command = handlerCommand(*gio, reinterpret_cast<GDesktopAppInfo *>(handler), text);
    gio->objectUnref(handler);
    return command && start(*command, started);
}

} // namespace platform
