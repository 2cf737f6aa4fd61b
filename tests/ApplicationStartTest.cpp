// The program as a process: which command lines start the application, and what happens where
// no display can be opened.
#include "support/Process.h"

#include <csignal>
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
