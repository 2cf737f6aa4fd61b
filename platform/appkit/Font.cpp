// The system font through Qt's font database.
#include "Font.h"

#include "PointScale.h"

#include <QFontDatabase>

namespace platform {

Font Font::systemFontOfSize(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelsFromPoints(size));
    return Font(font);
}

} // namespace platform
