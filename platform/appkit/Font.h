// A font for text views.
#pragma once

#include <QFont>

namespace platform {

class Font
{
public:
    // The system's user-interface font at `size` points, a point being as many pixels as in the
    // rest of the geometry (see PointScale.h).
    static Font systemFontOfSize(double size);

    const QFont &qtFont() const { return m_font; }

private:
    explicit Font(QFont font)
        : m_font(std::move(font))
    { }
    QFont m_font;
};

} // namespace platform
