// The macOS workspace's answer, tested safely: the URLs go only to a scheme made up for this run,
// which no application handles, so nothing on the Mac is opened (never things:, whose real
// handler would add to-dos to the user's Inbox). LaunchServices is asked first which application
// would open it and answers none, so the URL is never opened and no system dialog comes up.
#include "platform/appkit/Workspace.h"

#include <gtest/gtest.h>
#include <random>

using namespace platform;

TEST(Workspace, AnswersNoWhenNothingHandlesTheScheme)
{
    std::random_device random;
    const std::string scheme
        = "x-brindlepad-test-" + std::to_string(random()) + "-" + std::to_string(random());
    EXPECT_FALSE(
        Workspace::sharedWorkspace().openURL(URL(scheme + ":///add?titles=a%0Ab&reveal=true")));
}
