// The one workspace; how it hands a URL over is the system's own.
#include "Workspace.h"

#include "System.h"

namespace platform {

Workspace &Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const URL &url)
{
    return system::openURL(url, m_handlerStarted);
}

} // namespace platform
