// The one workspace; how it hands a URL over is the system's own, in Workspace<System>.cpp.
#include "Workspace.h"

namespace platform {

Workspace &Workspace::sharedWorkspace()
{
    static Workspace workspace;
    return workspace;
}

} // namespace platform
