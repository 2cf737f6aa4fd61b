// Hands a URL to the application that opens its scheme.
#pragma once

#include "platform/foundation/URL.h"

#include <functional>

namespace platform {

class Workspace
{
public:
    static Workspace &sharedWorkspace();

    // Whether the URL was handed to its scheme's handler. On freedesktop systems that is the
    // default x-scheme-handler/<scheme> application, started with the URL as one argument and
    // no shell in between; no handler, or one that fails to start, is false. On macOS it is
    // the system workspace's answer.
    bool openURL(const URL &url);

    // Called during openURL once the handler's program runs, before the short wait in which it
    // may still turn out unable to run what it names (openURL then answers false after all).
    // Where the system answers at once there is no such wait, and it is not called.
    void setHandlerStarted(std::function<void()> started) { m_handlerStarted = std::move(started); }

private:
    std::function<void()> m_handlerStarted;
};

} // namespace platform
