// Conversions between the program's UTF-16 strings and QString, code unit for code unit.
#pragma once

#include "platform/foundation/String.h"

#include <QString>

namespace platform {

inline QString toQString(StringView text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

inline String fromQString(const QString &text)
{
    return String(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
}

} // namespace platform
