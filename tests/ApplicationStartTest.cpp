// The program as a process: which command lines start the application, and what happens where
// no display or no platform plugin can be opened.
#include "support/Process.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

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

// GIO is loaded only to hand a list over: the waiting window maps none of it, nor anything
// only GIO brings in.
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
