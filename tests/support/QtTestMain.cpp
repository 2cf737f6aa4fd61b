// Runs GoogleTest inside a real QApplication on Qt's offscreen platform: real widgets, no
// display server.
#include "platform/appkit/Application.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!getenv("XDG_RUNTIME_DIR")) {
        const auto runtime = std::filesystem::temp_directory_path() / "brindlepad-test-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(
            runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register them) needs no application: starting one
    // would load the fonts, and fontconfig's own leaks would be reported outside the suppressions
    // that test runs have.
    if (!GTEST_FLAG_GET(list_tests))
        platform::Application::sharedApplication();
    return RUN_ALL_TESTS();
}
