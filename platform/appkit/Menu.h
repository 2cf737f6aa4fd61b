// Menus and their items: titles, actions sent to a target or along the responder chain, and key
// equivalents that take the Command modifier.
#pragma once

#include "platform/desktop/Object.h"
#include "platform/foundation/Selector.h"
#include "platform/foundation/String.h"

#include <memory>
#include <vector>

class QMenuBar;
class QWidget;

namespace platform {

class Menu;
class Responder;

class MenuItem : public Object
{
public:
    MenuItem() = default;
    MenuItem(String title, Selector action, String keyEquivalent);
    ~MenuItem() override;

    const String &title() const { return m_title; }
    const Selector &action() const { return m_action; }
    // One character: a lowercase letter means Command with that key, an uppercase one
    // Command-Shift. Empty for none.
    const String &keyEquivalent() const { return m_keyEquivalent; }

    // With no target the action travels the responder chain. Not owned.
    Responder *target() const { return m_target; }
    void setTarget(Responder *target) { m_target = target; }

    Menu *submenu() const { return m_submenu.get(); }
    void setSubmenu(std::unique_ptr<Menu> submenu);

    // Sends the action: to the target, or along the responder chain.
    void performAction();

private:
    String m_title;
    Selector m_action;
    String m_keyEquivalent;
    Responder *m_target = nullptr;
    std::unique_ptr<Menu> m_submenu;
};

class Menu
{
public:
    explicit Menu(String title = {})
        : m_title(std::move(title))
    { }

    const String &title() const { return m_title; }
    const std::vector<std::unique_ptr<MenuItem>> &items() const { return m_items; }

    void addItem(std::unique_ptr<MenuItem> item);
    MenuItem *addItemWithTitle(String title, Selector action, String keyEquivalent);

private:
    String m_title;
    std::vector<std::unique_ptr<MenuItem>> m_items;
};

// A Qt menu bar for the menu, its items' submenus as menus, with the system's keys for it
// (mnemonics and F10 where the system uses them). A submenu without a title (the application menu)
// is shown under the application's name.
QMenuBar *makeMenuBar(const Menu &mainMenu, QWidget *parent);

} // namespace platform
