// Menus over QMenuBar, QMenu and QAction.
#include "Menu.h"

#include "Application.h"
#include "Mnemonics.h"
#include "QtString.h"
#include "System.h"
#include "platform/desktop/Responder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

namespace platform {

MenuItem::MenuItem(String title, Selector action, String keyEquivalent)
    : m_title(std::move(title))
    , m_action(std::move(action))
    , m_keyEquivalent(std::move(keyEquivalent))
{ }

MenuItem::~MenuItem() = default;

void MenuItem::setSubmenu(std::unique_ptr<Menu> submenu)
{
    m_submenu = std::move(submenu);
}

void MenuItem::performAction()
{
    Application::sharedApplication().sendAction(m_action, m_target, this);
}

void Menu::addItem(std::unique_ptr<MenuItem> item)
{
    m_items.push_back(std::move(item));
}

MenuItem *Menu::addItemWithTitle(String title, Selector action, String keyEquivalent)
{
    m_items.push_back(
        std::make_unique<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent)));
    return m_items.back().get();
}

namespace {

// Qt's menu bar without one habit: a bare Alt press and release would put it into its keyboard
// mode with nothing selected, where letters vanish and Return may choose Quit. As in GNOME and
// KDE applications the keyboard stays with the text; F10 and Alt with a menu's letter still open
// menus.
class WindowMenuBar : public QMenuBar
{
public:
    using QMenuBar::QMenuBar;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The bar watches the window for the override of a bare Alt press to begin that mode.
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Alt || key == Qt::Key_Meta)
                return false;
        }
        return QMenuBar::eventFilter(watched, event);
    }
};

// A menu of the bar that gives the keyboard back at the first key it has no use for (neither an
// item's letter nor a key that moves, chooses or closes): the menu closes and the key goes to
// where the keyboard was, so no key typed while a menu is open is lost.
class WindowMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        QMenu::keyPressEvent(event);
        if (event->isAccepted() || isModifier(event->key()) || !isVisible())
            return;
        close();
        // Queued behind the bar's leaving its keyboard mode (giveBackTheKeyboardOnClosing), which
        // puts the focus back in the bar's window first.
        QMetaObject::invokeMethod(
            this,
            [window = QPointer<QWidget>(parentWidget() ? parentWidget()->window() : nullptr),
                key = event->key(), modifiers = event->modifiers(), text = event->text()] {
                QWidget *focused = window ? window->focusWidget() : nullptr;
                if (!focused || qobject_cast<QMenuBar *>(focused))
                    return;
                QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
                QCoreApplication::sendEvent(focused, &press);
                QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
                QCoreApplication::sendEvent(focused, &release);
            },
            Qt::QueuedConnection);
    }

private:
    static bool isModifier(int key)
    {
        switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_Mode_switch:
            return true;
        default:
            return false;
        }
    }
};

QKeySequence shortcutOf(const String &keyEquivalent)
{
    if (keyEquivalent.size() != 1)
        return {};
    const char16_t c = keyEquivalent[0];
    if (c >= u'a' && c <= u'z')
        return QKeySequence(Qt::ControlModifier | Qt::Key(Qt::Key_A + (c - u'a')));
    if (c >= u'A' && c <= u'Z')
        return QKeySequence(
            Qt::ControlModifier | Qt::ShiftModifier | Qt::Key(Qt::Key_A + (c - u'A')));
    return QKeySequence(Qt::ControlModifier | Qt::Key(QChar(c).toUpper().unicode()));
}

// The texts Qt shows for titles of one menu or menu bar: with the system's mnemonics, if any.
QStringList shownTitles(const QStringList &titles)
{
    if (!system::usesMnemonics())
        return titles;
    return withMnemonics(titles);
}

// F10 opens the first menu, as in GNOME and KDE applications. The shortcut belongs to the bar's
// window, so it works wherever the focus is in it.
void addMenuBarKeys(QMenuBar *bar)
{
    if (!system::usesMnemonics())
        return;
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        const QList<QAction *> menus = bar->actions();
        if (!menus.isEmpty())
            bar->setActiveAction(menus.first());
    });
}

// A menu opened from the keyboard and closed with Escape leaves Qt's menu bar in its keyboard
// mode, holding the keyboard with nothing selected. So once a menu has closed with no other open
// in its place, the bar leaves that mode as on a second Escape, and the keyboard goes back.
//
// A Wayland compositor may take the keyboard from the window for a moment as the menu closes
// (KWin does), and the bar then gives nothing back; so the keyboard goes to the widget that had it
// before the bar, whether or not the window has the keyboard now.
void giveBackTheKeyboardOnClosing(QMenu *menu, QMenuBar *bar, const QPointer<QWidget> *before)
{
    QObject::connect(menu, &QMenu::aboutToHide, bar, [bar, before] {
        // Queued: the menu is still up while it announces its closing, and choosing an item or
        // moving to the next menu settles the bar only afterwards.
        QMetaObject::invokeMethod(
            bar,
            [bar, before] {
                if (QApplication::activePopupWidget() || bar->window()->focusWidget() != bar)
                    return;
                if (QApplication::focusWidget() == bar) {
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(bar, &escape);
                }
                if (bar->window()->focusWidget() == bar && *before)
                    (*before)->setFocus(Qt::MenuBarFocusReason);
            },
            Qt::QueuedConnection);
    });
}

// Follows the widget of the bar's window that last had the keyboard, other than the bar; the
// pointer lives as long as the bar.
const QPointer<QWidget> *trackFocusOutsideBar(QMenuBar *bar)
{
    auto *holder = new QObject(bar);
    auto *before = new QPointer<QWidget>;
    QObject::connect(holder, &QObject::destroyed, [before] { delete before; });
    QObject::connect(
        qApp, &QApplication::focusChanged, holder, [bar, before](QWidget *, QWidget *now) {
            if (now && now != bar && now->window() == bar->window())
                *before = now;
        });
    return before;
}

void fillMenu(QMenu *qtMenu, const Menu &menu)
{
    QStringList titles;
    for (const auto &item : menu.items())
        titles.append(toQString(item->title()));
    titles = shownTitles(titles);
    for (const auto &item : menu.items()) {
        QAction *action = qtMenu->addAction(titles.takeFirst());
        action->setShortcut(shortcutOf(item->keyEquivalent()));
        if (item->action().name == "terminate:")
            action->setMenuRole(QAction::QuitRole);
        else
            action->setMenuRole(QAction::NoRole);
        MenuItem *source = item.get();
        QObject::connect(
            action, &QAction::triggered, qtMenu, [source] { source->performAction(); });
    }
}

} // namespace

QMenuBar *makeMenuBar(const Menu &mainMenu, QWidget *parent)
{
    auto *bar = new WindowMenuBar(parent);
    QList<const Menu *> submenus;
    QStringList titles;
    for (const auto &item : mainMenu.items()) {
        if (const Menu *submenu = item->submenu()) {
            submenus.append(submenu);
            titles.append(submenu->title().empty() ? QCoreApplication::applicationName()
                                                   : toQString(submenu->title()));
        }
    }
    titles = shownTitles(titles);
    const QPointer<QWidget> *before = trackFocusOutsideBar(bar);
    for (const Menu *submenu : submenus) {
        auto *qtMenu = new WindowMenu(titles.takeFirst(), bar);
        bar->addMenu(qtMenu);
        fillMenu(qtMenu, *submenu);
        giveBackTheKeyboardOnClosing(qtMenu, bar, before);
    }
    addMenuBarKeys(bar);
    return bar;
}

} // namespace platform
