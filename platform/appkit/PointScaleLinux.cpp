// On Linux desktops the interface font is the user's choice (GNOME 11 pt, KDE 10 pt, larger for
// low vision): the layout fits fonts up to 11 pt and grows with larger ones.
#include "PointScale.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform {

double pointScale()
{
    // The font's size in device-independent pixels: 11 pt is 14.67 of them at Qt's logical 96 DPI.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
    const QFont font = QGuiApplication::font();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72;
    constexpr double largestUnscaled = 11.0 * 96 / 72;
    return std::max(1.0, pixels / largestUnscaled);
}

} // namespace platform
