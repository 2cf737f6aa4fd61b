// URL hand-over on freedesktop systems: GIO's default-handler lookup and launch.
#include "Workspace.h"

#include <gio/gio.h>

namespace platform {

bool Workspace::openURL(const URL &url)
{
    GError *error = nullptr;
    const bool launched
        = g_app_info_launch_default_for_uri(url.absoluteString().c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return launched;
}

} // namespace platform
