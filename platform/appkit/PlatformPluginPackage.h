// Which of the system's packages brings one of Qt's platform plugins, for the message shown when
// the plugin the environment asks for is not installed.
#pragma once

#include <QString>

namespace platform {

// The package that installs the named platform plugin ("wayland", "xcb", …) where the system's
// packaging is known and names it; empty otherwise.
QString packageWithPlatformPlugin(const QString &platform);

} // namespace platform
