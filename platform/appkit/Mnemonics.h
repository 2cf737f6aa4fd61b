// Access keys off macOS: the underlined letter of a menu, menu item or button that Alt and the
// letter reaches, marked in Qt's text with "&". The titles themselves stay as they are.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The titles with a mnemonic each, none shared with another title or with the letters already
// `taken` in the same menu or window: the usual one for the standard commands (Cu&t, Select &All),
// else the first free letter that starts a word, else the first free letter; a title with no free
// letter gets none. An "&" in a title is kept as a literal "&".
QStringList withMnemonics(const QStringList &titles, const QString &taken = {});

// The letter that a text with a mnemonic is reached by, lowercase; empty for none.
QString mnemonicOf(const QString &text);

} // namespace platform
