// Mnemonics on the menus' first letters, and F10, as in GNOME and KDE applications.
#include "MenuBarKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QString>

namespace platform {

QString menuBarTitle(const QString &title)
{
    QString escaped = title;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped.isEmpty() ? escaped : u'&' + escaped;
}

void addMenuBarKeys(QMenuBar *bar)
{
    // The shortcut belongs to the bar's window, so it works wherever the focus is in it.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        const QList<QAction *> menus = bar->actions();
        if (!menus.isEmpty())
            bar->setActiveAction(menus.first());
    });
}

} // namespace platform
