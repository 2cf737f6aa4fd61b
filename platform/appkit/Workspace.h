// Hands a URL to the application that opens its scheme.
#pragma once

#include "platform/foundation/URL.h"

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
};

} // namespace platform
