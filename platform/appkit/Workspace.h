// Hands a URL to the application that opens its scheme.
#pragma once

#include "platform/foundation/URL.h"

#include <functional>

namespace platform {

class Workspace
{
public:
    static Workspace &sharedWorkspace();

    // Whether the URL was handed to its scheme's handler. On freedesktop systems: the default
    // x-scheme-handler/<scheme> application, started with the URL as its one argument and no
    // shell, still running a moment later or ended by then with status 0; anything else is
    // false. On macOS: the system workspace's answer.
    bool openURL(const URL &url);
    // Readies the hand-over of URLs of this one's scheme in the background (on freedesktop
    // systems: loads GIO and looks the handler up once), so openURL() need not wait for either.
    // Nothing is handed over.
    void prepareToOpenURL(const URL &url);

    // Called during openURL once the handler's program runs, before the short wait in which it
    // may still turn out to have failed (openURL then answers false after all).
    // Where the system answers at once there is no such wait, and it is not called.
    void setHandlerStarted(std::function<void()> started) { m_handlerStarted = std::move(started); }

private:
    std::function<void()> m_handlerStarted;
};

} // namespace platform
