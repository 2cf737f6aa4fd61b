// Menus over QMenuBar, QMenu and QAction.
#include "Menu.h"

#include "Application.h"
#include "MenuBarKeys.h"
#include "QtString.h"
#include "Responder.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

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

void fillMenu(QMenu *qtMenu, const Menu &menu)
{
    for (const auto &item : menu.items()) {
        QAction *action = qtMenu->addAction(toQString(item->title()));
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
    auto *bar = new QMenuBar(parent);
    for (const auto &item : mainMenu.items()) {
        const Menu *submenu = item->submenu();
        if (!submenu)
            continue;
        const QString title = submenu->title().empty() ? QCoreApplication::applicationName()
                                                       : toQString(submenu->title());
        fillMenu(bar->addMenu(menuBarTitle(title)), *submenu);
    }
    addMenuBarKeys(bar);
    return bar;
}

} // namespace platform
