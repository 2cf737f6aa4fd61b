// Qt's accessibility support's connection to the accessibility bus, seen as it waits for the bus.
#include "platform/appkit/System.h"

#include <QDBusConnection>
#include <QLatin1String>
#include <QString>

#include <cstdlib>
#include <dlfcn.h>

namespace platform::system {

namespace {

void (*connectionWaiting)(const QString &bus) = nullptr;
void (*connectionDone)() = nullptr;

} // namespace

void watchAccessibilityBusConnections(void (*waiting)(const QString &bus), void (*done)())
{
    connectionWaiting = waiting;
    connectionDone = done;
}

} // namespace platform::system

// Qt's accessibility bridge connects to the accessibility bus through this function, under the
// connection name "a11y", wherever it learns the bus's address: from the environment, from the
// X11 root window, or from the session bus's answer, which it takes in the event loop. The call
// blocks its thread until the bus has answered. The dynamic linker finds this definition in the
// program ahead of QtDBus's own, to which it hands the call on, so that the start's watch knows
// what the start is waiting for.
QDBusConnection QDBusConnection::connectToBus(const QString &address, const QString &name)
{
    using ConnectToBus = QDBusConnection (*)(const QString &, const QString &);
    static const auto qtDBus = reinterpret_cast<ConnectToBus>(
        dlsym(RTLD_NEXT, "_ZN15QDBusConnection12connectToBusERK7QStringS2_"));
    // Only code that links QtDBus calls this, so QtDBus is loaded.
    if (!qtDBus)
        std::abort();
    const bool accessibility = name == QLatin1String("a11y") && platform::system::connectionWaiting;
    if (accessibility)
        platform::system::connectionWaiting(
            QStringLiteral("the accessibility bus at %1").arg(address));
    const struct Done
    {
        bool waited;
        ~Done()
        {
            if (waited && platform::system::connectionDone)
                platform::system::connectionDone();
        }
    } done{accessibility};
    return qtDBus(address, name);
}
