// The program as a process: which command lines start the application, and what happens where
// no display can be opened.
#include "support/Process.h"

#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
