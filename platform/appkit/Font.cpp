// The system font through Qt's font database.
#include "Font.h"

#include <QFontDatabase>

#include <cmath>

namespace platform {

Font Font::systemFontOfSize(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(static_cast<int>(std::lround(size)));
    return Font(font);
}

} // namespace platform
