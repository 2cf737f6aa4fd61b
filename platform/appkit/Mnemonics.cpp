// Choosing mnemonics that do not collide, the usual ones first.
#include "Mnemonics.h"

#include <QKeySequence>

namespace platform {

namespace {

// Where GNOME's and KDE's own applications put the mnemonic of these commands.
qsizetype conventionalIndex(const QString &title)
{
    static const struct
    {
        const char *title;
        qsizetype index;
    } conventions[] = {
        {"Undo", 0},
        {"Cut", 2},
        {"Copy", 0},
        {"Paste", 0},
        {"Select All", 7},
        {"Quit", 0},
    };
    for (const auto &convention : conventions) {
        // Only an exact match counts, so the index always falls inside the title: 7 in "Select
        // All" is the A.
        if (title == QLatin1String(convention.title))
            return convention.index;
    }
    return -1;
}

// Expects `taken` in lowercase, because isFree lowers only the title's own character before
// looking it up.
qsizetype chooseIndex(const QString &title, const QString &taken)
{
    const auto isFree = [&](qsizetype i) {
        return title[i].isLetterOrNumber() && !taken.contains(title[i].toLower());
    };
    if (const qsizetype i = conventionalIndex(title); i >= 0 && isFree(i))
        return i;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if ((i == 0 || title[i - 1].isSpace()) && isFree(i))
            return i;
    }
    // With p taken, "Print" has no free word start, so this pass settles on r and the title
    // becomes "P&rint".
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (isFree(i))
            return i;
    }
    return -1;
}

} // namespace

QStringList withMnemonics(const QStringList &titles, const QString &taken)
{
    QString used = taken.toLower();
    QStringList marked;
    // Earlier titles choose first: Cut takes t, which leaves c for a Copy after it.
    for (const QString &title : titles) {
        const qsizetype index = chooseIndex(title, used);
        QString text;
        for (qsizetype i = 0; i < title.size(); ++i) {
            // An index of -1 never matches, so a title with no free letter comes out unmarked.
            if (i == index) {
                text += u'&';
                used += title[i].toLower();
            }
            text += title[i];
            if (title[i] == u'&')
                text += u'&';
        }
        marked.append(text);
    }
    return marked;
}

QString mnemonicOf(const QString &text)
{
    // The sequence holds Alt with the letter; key() drops the modifier, so "Cu&t" gives "t".
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : QKeySequence(key[0].key()).toString().toLower();
}

} // namespace platform
