// On macOS the platform plugin travels inside the application bundle: no package to name.
#include "PlatformPluginPackage.h"

namespace platform {

QString packageWithPlatformPlugin(const QString &)
{
    return {};
}

} // namespace platform
