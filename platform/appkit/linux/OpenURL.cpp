// URL hand-over on freedesktop systems: the scheme's default handler, found through GIO and
// started here, so that "handed over" means its program really was executed.
#include "Gio.h"
#include "HandlerCommand.h"
#include "platform/appkit/System.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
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

// Runs in the child between fork and exec, so it only writes into memory: the handler's pid
// goes into the space left for it in the environment, as GIO does.
void writeOwnPid(gpointer slot)
{
    char *out = static_cast<char *>(slot);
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

bool start(const Gio &gio, const HandlerCommand &command)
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

    GPid child = 0;
    GError *error = nullptr;
    // A failed exec of the program itself comes back here, through GLib's report pipe.
    const bool spawned = gio.spawnAsync(
        command.workingDirectory.empty() ? nullptr : command.workingDirectory.c_str(), argv.data(),
        envp.data(), GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
        pidSlot ? writeOwnPid : nullptr, pidSlot, &child, &error);
    if (!spawned) {
        if (error)
            gio.errorFree(error);
        return false;
    }
    return !failedToStart(child);
}

} // namespace

bool system::openURL(const URL &url)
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
    return command && start(*gio, *command);
}

} // namespace platform
