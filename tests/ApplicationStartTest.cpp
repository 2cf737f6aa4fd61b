// The program as a process: which command lines start the application, what happens where no
// display or no platform plugin can be opened, and where the display or the session bus never
// answers.
#include "platform/appkit/StartupWatch.h"
#include "support/Process.h"
#include "ui/EntryWindow.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

TEST(ApplicationStart, EveryOtherCommandLineStartsTheApplication)
{
    const std::vector<std::vector<std::string>> commandLines = {
        {},
        {"--Self-Test"},
        {"-self-test"},
        {"--self-test=1"},
        {""},
        {"--self-test "},
        {" --self-test"},
        {"--help", "--self-test"},
        {"--selftest"},
    };
    std::vector<std::future<ProcessResult>> runs;
    for (const auto &arguments : commandLines) {
        // The application runs until it is ended: still running after a second, it is killed.
        runs.push_back(std::async(std::launch::async, [arguments] {
            return runProcess(BRINDLEPAD_EXECUTABLE, arguments,
                {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=/tmp"}, std::chrono::seconds(1));
        }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ProcessResult result = runs[i].get();
        SCOPED_TRACE(testing::PrintToString(commandLines[i]));
        EXPECT_TRUE(result.timedOut);
        EXPECT_EQ(result.standardOutput, "");
    }
}

TEST(ApplicationStart, SaysSoWhenThereIsNoDisplay)
{
    const std::vector<std::vector<std::string>> environments = {
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        {"DISPLAY=:4711", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
    };
    for (const auto &environment : environments) {
        const ProcessResult result = runProcess(BRINDLEPAD_EXECUTABLE, {}, environment);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
            "brindlepad: cannot open a graphical display; it needs one to show its window "
            "(brindlepad --self-test runs without one)\n");
    }
}

namespace {

// A copy of the program beside a qt.conf that points Qt at a plugin folder holding only the
// offscreen platform plugin: the program as installed where other platforms' plugins are not.
class ProgramWithOnlyTheOffscreenPlugin
{
public:
    ProgramWithOnlyTheOffscreenPlugin()
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/brindlepad-plugins-XXXXXX";
        m_folder = mkdtemp(pattern);
        fs::create_directories(m_folder / "plugins/platforms");
        fs::create_symlink(QT_OFFSCREEN_PLUGIN,
            m_folder / "plugins/platforms" / fs::path(QT_OFFSCREEN_PLUGIN).filename());
        fs::copy_file(BRINDLEPAD_EXECUTABLE, m_folder / "brindlepad");
        std::ofstream(m_folder / "qt.conf")
            << "[Paths]\nPlugins=" << (m_folder / "plugins").string() << "\n";
        fs::create_directory(m_folder / "runtime");
        fs::permissions(m_folder / "runtime", fs::perms::owner_all);
    }
    ~ProgramWithOnlyTheOffscreenPlugin() { std::filesystem::remove_all(m_folder); }

    std::string program() const { return (m_folder / "brindlepad").string(); }
    std::string runtimeFolder() const { return (m_folder / "runtime").string(); }
    std::filesystem::path platformPluginFolder() const { return m_folder / "plugins/platforms"; }

private:
    std::filesystem::path m_folder;
};

} // namespace

TEST(ApplicationStart, NamesThePlatformPluginThatIsMissing)
{
    const ProgramWithOnlyTheOffscreenPlugin installed;
    const std::string debianPackage
        = std::filesystem::exists("/etc/debian_version") ? " (package qt6-wayland)" : "";
    const struct
    {
        std::string program;
        std::vector<std::string> environment;
        std::string message;
    } cases[] = {
        // Wayland asked for, its plugin not installed, even with an X display at hand.
        {installed.program(),
            {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:4711",
                "XDG_RUNTIME_DIR=" + installed.runtimeFolder()},
            "brindlepad: Qt's platform plugin \"wayland\" is not installed" + debianPackage
                + "; it needs it to show its window (brindlepad --self-test runs without one)\n"},
        // A platform no system has a package for.
        {BRINDLEPAD_EXECUTABLE, {"QT_QPA_PLATFORM=brindlepad-none", "XDG_RUNTIME_DIR=/tmp"},
            "brindlepad: Qt's platform plugin \"brindlepad-none\" is not installed; it needs it "
            "to show its window (brindlepad --self-test runs without one)\n"},
        // The plugin is there, the compositor is not: that is no display.
        {BRINDLEPAD_EXECUTABLE,
            {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=brindlepad-none", "DISPLAY",
                "XDG_RUNTIME_DIR=" + installed.runtimeFolder()},
            "brindlepad: cannot open a graphical display; it needs one to show its window "
            "(brindlepad --self-test runs without one)\n"},
    };
    for (const auto &run : cases) {
        SCOPED_TRACE(testing::PrintToString(run.environment));
        const ProcessResult result = runProcess(run.program, {}, run.environment);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, run.message);
    }
}

TEST(ApplicationStart, FallsBackFromAMissingPluginWithOneLineOfWarning)
{
    const ProgramWithOnlyTheOffscreenPlugin installed;
    const ProcessResult result = runProcess(installed.program(), {},
        {"QT_QPA_PLATFORM=wayland;offscreen", "XDG_RUNTIME_DIR=" + installed.runtimeFolder()},
        std::chrono::seconds(1));
    EXPECT_TRUE(result.timedOut); // running on the offscreen platform until killed
    const std::string firstLine = result.standardError.substr(0, result.standardError.find('\n'));
    EXPECT_THAT(firstLine,
        testing::MatchesRegex("brindlepad: Qt's platform plugin \"wayland\" is not installed.*; "
                              "using \"offscreen\" instead"));
    EXPECT_THAT(
        result.standardError, testing::Not(testing::HasSubstr("platform plugin \"wayland\" in")));
}

// GIO is loaded only once a list is on its way: the window waiting for its first key maps none
// of it, nor anything only GIO brings in.
TEST(ApplicationStart, MapsNothingOfGIOWhileWaitingForInput)
{
    std::string runtime = (std::filesystem::temp_directory_path() / "brindlepad-XXXXXX").string();
    ASSERT_NE(mkdtemp(runtime.data()), nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    char *arguments[] = {const_cast<char *>(BRINDLEPAD_EXECUTABLE), nullptr};
    pid_t program = 0;
    ASSERT_EQ(
        posix_spawn(&program, BRINDLEPAD_EXECUTABLE, nullptr, nullptr, arguments, environ), 0);
    const auto maps = [program] {
        std::ifstream file("/proc/" + std::to_string(program) + "/maps");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    // The window is up a moment after the platform plugin is loaded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (maps().find("libqoffscreen") == std::string::npos
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string mapped = maps();
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    std::filesystem::remove_all(runtime);

    ASSERT_THAT(mapped, testing::HasSubstr("libQt6Widgets"));
    for (const char *library : {"/libgio-2.0.so", "/libgobject-2.0.so", "/libgmodule-2.0.so",
             "/libffi.so", "/libmount.so", "/libblkid.so", "/libselinux.so"})
        EXPECT_THAT(mapped, testing::Not(testing::HasSubstr(library)));
}

// The installed xcb plugin, its own metadata intact, with the name of the library it needs
// changed to one that no system has: Qt finds the plugin and cannot load it.
TEST(ApplicationStart, NamesThePlatformPluginThatCannotBeLoaded)
{
    namespace fs = std::filesystem;
    const ProgramWithOnlyTheOffscreenPlugin installed;
    const fs::path installedPlugin = fs::path(QT_OFFSCREEN_PLUGIN).parent_path() / "libqxcb.so";
    std::ifstream in(installedPlugin, std::ios::binary);
    std::string plugin(std::istreambuf_iterator<char>(in), {});
    const std::string needed("libQt6XcbQpa.so.6\0", 18), gone("libQt6XcbQpa.so.0\0", 18);
    const std::size_t at = plugin.find(needed);
    ASSERT_NE(at, std::string::npos) << installedPlugin << " no longer needs " << needed;
    plugin.replace(at, needed.size(), gone);
    const fs::path brokenPlugin = installed.platformPluginFolder() / "libqxcb.so";
    std::ofstream(brokenPlugin, std::ios::binary) << plugin;

    // The library fails before any display is asked for, so the display does not matter.
    const ProcessResult result = runProcess(installed.program(), {},
        {"QT_QPA_PLATFORM=xcb", "DISPLAY=:4711", "XDG_RUNTIME_DIR=" + installed.runtimeFolder()});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
        "brindlepad: Qt's platform plugin \"xcb\" could not be loaded from " + brokenPlugin.string()
            + " (libQt6XcbQpa.so.0: cannot open shared object file: No such file or directory); "
              "it needs it to show its window (brindlepad --self-test runs without one)\n");
}

namespace {

// A Unix socket that takes connections and never answers: they wait in its backlog, where the
// client's connect() and first writes succeed and its first read blocks.
class SilentSocket
{
public:
    // `address` is a path, or starts with '\0' for Linux's abstract namespace. Answers false where
    // that address is taken.
    bool listen(const std::string &address)
    {
        // Not inherited by the programs the test starts: set apart, as macOS has no SOCK_CLOEXEC.
        m_socket = socket(AF_UNIX, SOCK_STREAM, 0);
        fcntl(m_socket, F_SETFD, FD_CLOEXEC);
        sockaddr_un name = {};
        name.sun_family = AF_UNIX;
        if (address.size() >= sizeof name.sun_path)
            return false;
        address.copy(name.sun_path, address.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + address.size());
        return bind(m_socket, reinterpret_cast<sockaddr *>(&name), length) == 0
            && ::listen(m_socket, 64) == 0;
    }
    ~SilentSocket() { close(m_socket); }

private:
    int m_socket = -1;
};

// An Xvfb of the test's own, on a display that it picks itself and reports.
class OwnXServer
{
public:
    OwnXServer()
    {
        int report[2];
        if (pipe(report) != 0)
            return;
        const std::string reportFd = std::to_string(report[1]);
        const char *arguments[]
            = {"Xvfb", "-displayfd", reportFd.c_str(), "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, report[0]);
        const bool started = posix_spawnp(&m_server, "Xvfb", &actions, nullptr,
                                 const_cast<char **>(arguments), environ)
            == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);
        // Xvfb writes the number and the newline apart, and ends itself if the second write
        // finds the pipe closed: the report is read to its newline before the pipe is let go.
        std::string reply;
        while (started && reply.find('\n') == std::string::npos) {
            char chunk[16];
            const ssize_t got = read(report[0], chunk, sizeof chunk);
            if (got > 0)
                reply.append(chunk, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        close(report[0]);
        if (const std::size_t end = reply.find('\n'); end != std::string::npos)
            m_display = ":" + reply.substr(0, end);
    }
    ~OwnXServer()
    {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }
    const std::string &display() const { return m_display; } // empty if it did not start

private:
    pid_t m_server = 0;
    std::string m_display;
};

} // namespace

// Both hostile cases run at once: each waits out the silence for its line.
TEST(ApplicationStart, GivesUpWithOneLineWhenNothingAnswers)
{
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "brindlepad-silent-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string runtime = folder + "/runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    // An X server is found through its abstract socket first: one at a display number that no
    // server holds stands for a server that never answers, and leaves /tmp/.X11-unix alone.
    SilentSocket silentX;
    int silentDisplay = 5000 + getpid() % 1000;
    while (fs::exists("/tmp/.X" + std::to_string(silentDisplay) + "-lock")
        || !silentX.listen(
            std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(silentDisplay)))
        ++silentDisplay;
    SilentSocket silentBus;
    const std::string busPath = folder + "/bus";
    ASSERT_TRUE(silentBus.listen(busPath));
    SilentSocket silentAccessibilityBus;
    const std::string accessibilityBusPath = folder + "/at-spi-bus";
    ASSERT_TRUE(silentAccessibilityBus.listen(accessibilityBusPath));
    const OwnXServer xServer;
    ASSERT_FALSE(xServer.display().empty()) << "Xvfb did not start";

    const std::string limit = std::to_string(platform::startupSilenceSeconds) + " seconds";
    const struct
    {
        std::vector<std::string> environment;
        std::string message;
    } cases[] = {
        {{"DISPLAY=:" + std::to_string(silentDisplay), "QT_QPA_PLATFORM=xcb"},
            "brindlepad: the display server at :" + std::to_string(silentDisplay)
                + " did not answer within " + limit
                + "; it needs one to show its window (brindlepad --self-test runs without one)\n"},
        // With accessibility forced on, as a screen reader's user has it.
        {{"DISPLAY=" + xServer.display(), "QT_QPA_PLATFORM=xcb",
             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"},
            "brindlepad: the session bus at unix:path=" + busPath + " did not answer within "
                + limit
                + "; Qt's accessibility support waits for it before the window can appear\n"},
        // The accessibility bus named by the environment, which Qt then asks instead.
        {{"DISPLAY=" + xServer.display(), "QT_QPA_PLATFORM=xcb",
             "AT_SPI_BUS_ADDRESS=unix:path=" + accessibilityBusPath, "DBUS_SESSION_BUS_ADDRESS"},
            "brindlepad: the accessibility bus at unix:path=" + accessibilityBusPath
                + " did not answer within " + limit
                + "; Qt's accessibility support waits for it before the window can appear\n"},
    };
    const auto timeout = std::chrono::seconds(platform::startupSilenceSeconds + 5);
    std::vector<std::future<std::pair<ProcessResult, std::chrono::steady_clock::duration>>> runs;
    for (const auto &run : cases) {
        std::vector<std::string> environment = run.environment;
        environment.insert(environment.end(), {"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY"});
        runs.push_back(std::async(std::launch::async, [environment, timeout] {
            const auto start = std::chrono::steady_clock::now();
            ProcessResult result = runProcess(BRINDLEPAD_EXECUTABLE, {}, environment, timeout);
            return std::pair(result, std::chrono::steady_clock::now() - start);
        }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].environment));
        const auto [result, took] = runs[i].get();
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, cases[i].message);
        EXPECT_GE(took, std::chrono::seconds(platform::startupSilenceSeconds));
        EXPECT_LT(took, std::chrono::seconds(platform::startupSilenceSeconds + 1));
    }
    fs::remove_all(folder);
}

namespace {

// A display server at the end of a link of its own: takes X connections on a free display number
// and relays each to a real server, every message arriving `delay` after it was sent, either way;
// it can also leave out the server's Expose events, without which a window is never drawn.
class DisplayProxy
{
public:
    DisplayProxy(const std::string &serverDisplay, std::chrono::milliseconds delay,
        bool dropExposures = false)
        : m_server("/tmp/.X11-unix/X" + serverDisplay.substr(1))
        , m_delay(delay)
        , m_dropExposures(dropExposures)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
        fcntl(m_listener, F_SETFD, FD_CLOEXEC);
        for (int number = 6000 + getpid() % 1000; number < 7000 && m_display.empty(); ++number) {
            const std::string name
                = std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            name.copy(address.sun_path, name.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
            if (!std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")
                && bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0
                && listen(m_listener, 8) == 0)
                m_display = ":" + std::to_string(number);
        }
        m_acceptor = std::thread([this] { acceptClients(); });
    }
    ~DisplayProxy()
    {
        shutdown(m_listener, SHUT_RDWR); // wakes accept()
        m_acceptor.join();
        close(m_listener);
        for (const auto &link : m_links) {
            shutdown(link->client, SHUT_RDWR);
            shutdown(link->server, SHUT_RDWR);
            for (std::thread &thread : link->threads)
                thread.join();
            close(link->client);
            close(link->server);
        }
    }
    const std::string &display() const { return m_display; } // empty if none was free

private:
    using Clock = std::chrono::steady_clock;
    // What one side has sent and the other is yet to receive, each piece with its time of arrival.
    struct Way
    {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<std::pair<Clock::time_point, std::string>> pieces;
        bool ended = false;
    };
    struct Link
    {
        int client = -1;
        int server = -1;
        Way up, down;
        std::vector<std::thread> threads;
    };

    void acceptClients()
    {
        while (true) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            auto link = std::make_unique<Link>();
            link->client = client;
            link->server = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            m_server.copy(address.sun_path, m_server.size());
            if (connect(link->server, reinterpret_cast<sockaddr *>(&address), sizeof address)
                != 0) {
                close(link->client);
                close(link->server);
                continue;
            }
            Link &l = *link;
            l.threads.emplace_back([this, &l] { receive(l.client, l.up, false); });
            l.threads.emplace_back([this, &l] { deliver(l.server, l.up); });
            l.threads.emplace_back([this, &l] { receive(l.server, l.down, m_dropExposures); });
            l.threads.emplace_back([this, &l] { deliver(l.client, l.down); });
            m_links.push_back(std::move(link));
        }
    }

    // Reads what one side sends; from the server, whole messages when Expose events are left out:
    // the connection's set-up reply, then 32-byte events and errors, and replies and generic
    // events with their length in 4-byte units after the first 32 bytes.
    void receive(int from, Way &way, bool dropExposures)
    {
        std::string pending;
        bool setUp = false;
        const auto word = [&pending](std::size_t at, std::size_t size) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < size; ++i)
                value |= std::uint32_t(static_cast<unsigned char>(pending[at + i])) << (8 * i);
            return value;
        };
        char buffer[65536];
        ssize_t got;
        while ((got = read(from, buffer, sizeof buffer)) > 0) {
            std::string piece(buffer, static_cast<std::size_t>(got));
            if (dropExposures) {
                pending += piece;
                piece.clear();
                while (true) {
                    std::size_t size = 0;
                    bool keep = true;
                    if (!setUp && pending.size() >= 8) {
                        size = 8 + 4 * word(6, 2);
                    } else if (setUp && pending.size() >= 32) {
                        const int type = static_cast<unsigned char>(pending[0]) & 0x7f;
                        size = type == 1 || type == 35 ? 32 + 4 * word(4, 4) : 32;
                        keep = type != 12; // Expose
                    }
                    if (size == 0 || pending.size() < size)
                        break;
                    if (keep)
                        piece += pending.substr(0, size);
                    pending.erase(0, size);
                    setUp = true;
                }
            }
            const std::lock_guard guard(way.lock);
            way.pieces.emplace_back(Clock::now() + m_delay, std::move(piece));
            way.changed.notify_one();
        }
        const std::lock_guard guard(way.lock);
        way.ended = true;
        way.changed.notify_one();
    }

    void deliver(int to, Way &way)
    {
        std::unique_lock guard(way.lock);
        while (true) {
            way.changed.wait(guard, [&way] { return way.ended || !way.pieces.empty(); });
            if (way.pieces.empty()) {
                shutdown(to, SHUT_WR);
                return;
            }
            auto [due, piece] = std::move(way.pieces.front());
            way.pieces.pop_front();
            guard.unlock();
            std::this_thread::sleep_until(due);
            for (std::size_t sent = 0; sent < piece.size();) {
                const ssize_t wrote
                    = send(to, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += static_cast<std::size_t>(wrote);
            }
            guard.lock();
        }
    }

    std::string m_server;
    std::chrono::milliseconds m_delay;
    bool m_dropExposures;
    int m_listener = -1;
    std::string m_display;
    std::thread m_acceptor;
    std::vector<std::unique_ptr<Link>> m_links;
};

// A private runtime folder, as Qt wants one.
class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "brindlepad-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~RuntimeFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct StartSeen
{
    ProcessResult result;
    bool windowAppeared = false;
    std::chrono::steady_clock::duration took{}; // until the window appeared, or the program ended
};

// Starts the program and waits for its window to be mapped on `serverDisplay` (where the program
// itself may reach the server through a proxy), then ends it.
StartSeen startAndWaitForWindow(
    const std::string &serverDisplay, std::vector<std::string> environment)
{
    const RuntimeFolder runtime;
    // No session bus: D-Bus would otherwise start one, through the display.
    environment.insert(environment.end(),
        {"XDG_RUNTIME_DIR=" + runtime.path().string(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime.path() / "no-bus").string()});
    const auto start = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [environment] {
        return runProcess(BRINDLEPAD_EXECUTABLE, {}, environment, std::chrono::seconds(270));
    });
    // Only once the program runs is xdotool started: a program started at the same time could
    // inherit xdotool's output and keep it open.
    const auto programRuns = [] {
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string pid, name, state;
            pid_t parent = 0;
            if (stat >> pid >> name >> state >> parent && parent == getpid()
                && name == "(brindlepad)")
                return true;
        }
        return false;
    };
    while (!programRuns() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string title;
    for (const char16_t *c = entryWindow::title; *c; ++c)
        title += static_cast<char>(*c);
    // The window's process, once a window with its title is mapped.
    const ProcessResult search = runProcess("/usr/bin/xdotool",
        {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$", "getwindowpid"},
        {"DISPLAY=" + serverDisplay}, std::chrono::seconds(260));
    StartSeen seen;
    seen.took = std::chrono::steady_clock::now() - start;
    const pid_t program = std::atoi(search.standardOutput.c_str());
    seen.windowAppeared = search.exited && search.exitStatus == 0 && program > 0;
    if (seen.windowAppeared)
        kill(program, SIGKILL);
    seen.result = run.get();
    return seen;
}

} // namespace

// A remote display 160 ms away each way: the start gets answers all along, and takes longer than
// a wait may go without one.
TEST(ApplicationStart, WaitsForADisplayThatAnswersSlowly)
{
    const OwnXServer xServer;
    ASSERT_FALSE(xServer.display().empty()) << "Xvfb did not start";
    const DisplayProxy slowLink(xServer.display(), std::chrono::milliseconds(160));
    ASSERT_FALSE(slowLink.display().empty()) << "no display number free for the proxy";
    // Over a remote link the server cannot share the program's memory, nor does the proxy pass
    // it the descriptors that Qt would send for that.
    const StartSeen seen = startAndWaitForWindow(
        xServer.display(), {"DISPLAY=" + slowLink.display(), "QT_XCB_NO_MITSHM=1"});
    EXPECT_TRUE(seen.windowAppeared) << seen.result.standardError;
    EXPECT_GT(seen.took, std::chrono::seconds(platform::startupSilenceSeconds));
    EXPECT_FALSE(seen.result.exited) << seen.result.standardError;
    EXPECT_EQ(seen.result.standardError, "");
}

namespace {

// Starts the program with a font folder of `count` links to `font` that fontconfig has no cache
// for: it scans every file before the first window can measure its text, working all the while.
StartSeen startWithUncachedFonts(
    const std::string &display, const std::filesystem::path &font, int count)
{
    namespace fs = std::filesystem;
    const RuntimeFolder folder;
    fs::create_directory(folder.path() / "fonts");
    for (int i = 0; i < count; ++i)
        fs::create_symlink(font, folder.path() / "fonts" / ("font" + std::to_string(i) + ".ttf"));
    std::ofstream(folder.path() / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (folder.path() / "fonts").string()
        << "</dir>\n  <cachedir>" << (folder.path() / "cache").string()
        << "</cachedir>\n</fontconfig>\n";
    return startAndWaitForWindow(display,
        {"DISPLAY=" + display, "FONTCONFIG_FILE=" + (folder.path() / "fonts.conf").string()});
}

} // namespace

// Fontconfig scanning a font folder it has no cache for, for longer than a wait may go without an
// answer.
TEST(ApplicationStart, WaitsForFontsThatTakeLongToScan)
{
    namespace fs = std::filesystem;
    fs::path font;
    for (const auto &entry : fs::recursive_directory_iterator("/usr/share/fonts")) {
        if (entry.path().extension() == ".ttf") {
            font = entry.path();
            break;
        }
    }
    ASSERT_FALSE(font.empty()) << "no TrueType font installed";
    const OwnXServer xServer;
    ASSERT_FALSE(xServer.display().empty()) << "Xvfb did not start";

    // Fontconfig's pace differs tenfold between machines, builds (a sanitizer's) and loads: a
    // start with a small folder measures it, and the folder is then made large enough to take
    // about three times the silence, far short of the backstop.
    constexpr int sample = 5'000;
    const StartSeen measured = startWithUncachedFonts(xServer.display(), font, sample);
    ASSERT_TRUE(measured.windowAppeared) << measured.result.standardError;
    const double secondsPerFile = std::chrono::duration<double>(measured.took).count() / sample;
    const int count = std::clamp(
        static_cast<int>(3 * platform::startupSilenceSeconds / secondsPerFile), sample, 2'000'000);

    const StartSeen seen = startWithUncachedFonts(xServer.display(), font, count);
    EXPECT_TRUE(seen.windowAppeared) << seen.result.standardError;
    EXPECT_GT(seen.took, std::chrono::seconds(platform::startupSilenceSeconds))
        << count << " files, after " << sample << " took "
        << std::chrono::duration<double>(measured.took).count() << " s";
    EXPECT_FALSE(seen.result.exited) << seen.result.standardError;
    EXPECT_EQ(seen.result.standardError, "");
}

// A window that is mapped and never asked to draw itself: the start is stuck as surely as on a
// server that never answers.
TEST(ApplicationStart, GivesUpOnAWindowThatIsNeverDrawn)
{
    const OwnXServer xServer;
    ASSERT_FALSE(xServer.display().empty()) << "Xvfb did not start";
    const DisplayProxy noExposures(xServer.display(), std::chrono::milliseconds(0), true);
    ASSERT_FALSE(noExposures.display().empty()) << "no display number free for the proxy";
    const RuntimeFolder runtime;
    const ProcessResult result = runProcess(BRINDLEPAD_EXECUTABLE, {},
        {"DISPLAY=" + noExposures.display(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY",
            "XDG_RUNTIME_DIR=" + runtime.path().string(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime.path() / "no-bus").string()},
        std::chrono::seconds(platform::startupSilenceSeconds + 5));
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
        "brindlepad: the display server at " + noExposures.display() + " sent nothing for "
            + std::to_string(platform::startupSilenceSeconds)
            + " seconds once its window was shown, and the window was never drawn\n");
}
