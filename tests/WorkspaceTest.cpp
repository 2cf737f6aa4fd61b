// Handing a URL to the real registered handler of its scheme. Each test runs in a process of
// its own, since GIO reads the handler registry once.
#include "platform/appkit/Workspace.h"

#include "core/TargetURL.h"
#include "support/SchemeHandler.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace platform;

TEST(Workspace, HandsTheExactURLToTheRegisteredHandler)
{
    SchemeHandler handler;
    handler.applyToThisProcess();
    handler.registerHandler();

    const std::string urls[] = {
        core::targetURL({u"First & second", u"Caf\u00E9 + 50%"}).absoluteString(),
        core::targetURL({u"$(touch pwned) `touch pwned`; touch pwned | \"' \\ %s %u"})
            .absoluteString(),
    };
    for (const std::string &url : urls)
        EXPECT_TRUE(Workspace::sharedWorkspace().openURL(URL(url)));
    EXPECT_EQ(handler.receivedURLs(2), std::vector<std::string>(std::begin(urls), std::end(urls)));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(handler.folder() + "/home/pwned"));
}

TEST(Workspace, AnswersNoWhenNothingHandlesTheScheme)
{
    SchemeHandler handler;
    handler.applyToThisProcess();
    EXPECT_FALSE(Workspace::sharedWorkspace().openURL(URL("things:///add?titles=a&reveal=true")));
    EXPECT_TRUE(handler.receivedURLs(1, std::chrono::milliseconds(0)).empty());
}
