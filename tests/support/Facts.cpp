// Prints what the tests outside C++ must know of the program, as one JSON object, from the
// program's own sources: the window's texts, style, frames and masks, the menus, the batch limits,
// the alerts and how long a hand-over waits for the handler's start.
// The end-to-end and accessibility tests and the benchmarks read it instead of restating it.
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/QtString.h"
#include "platform/appkit/System.h"
#include "platform/foundation/String.h"
#include "ui/EntryWindow.h"
#include "ui/LaunchSequence.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

std::string quoted(const String &text)
{
    std::string out = "\"";
    for (const char c : utf8String(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string numbers(std::initializer_list<double> values)
{
    std::string out = "[";
    for (const double value : values) {
        // Whole numbers as JSON integers, as every length of the layout is.
        const auto whole = static_cast<long long>(value);
        out += (out.size() > 1 ? "," : "")
            + (whole == value ? std::to_string(whole) : std::to_string(value));
    }
    return out + "]";
}

std::string rect(const Rect &r)
{
    return numbers({r.x, r.y, r.width, r.height});
}

std::string placement(const entryWindow::Placement &p)
{
    return "{\"frame\":" + rect(p.frame) + ",\"mask\":" + std::to_string(p.autoresizingMask) + "}";
}

std::string alert(const Alert &a)
{
    return "{\"message\":" + quoted(a.messageText) + ",\"informative\":" + quoted(a.informativeText)
        + "}";
}

// The menu bar's menus in order, each with its items' titles and key equivalents.
std::string menus(const Menu &bar)
{
    std::string out = "[";
    for (const auto &menuItem : bar.items()) {
        const Menu *menu = menuItem->submenu();
        if (!menu)
            continue;
        std::string items = "[";
        for (const auto &item : menu->items())
            items += (items.size() > 1 ? "," : "") + std::string("{\"title\":")
                + quoted(item->title()) + ",\"key\":" + quoted(item->keyEquivalent()) + "}";
        out += (out.size() > 1 ? "," : "") + std::string("{\"title\":") + quoted(menu->title())
            + ",\"items\":" + items + "]}";
    }
    return out + "]";
}

} // namespace

int main()
{
    // The application names itself as it starts, and the hint needs Qt's key names.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    const std::string json = "{\"applicationName\":"
        + quoted(fromQString(QCoreApplication::applicationName())) + ",\"title\":"
        + quoted(entryWindow::title) + ",\"hint\":" + quoted(entryWindow::hintText())
        + ",\"editorLabel\":" + quoted(entryWindow::editorAccessibilityLabel)
        + ",\"maximumTitleCount\":" + std::to_string(Controller::maximumTitleCount)
        + ",\"maximumJoinedLength\":" + std::to_string(Controller::maximumJoinedLength)
        + ",\"alerts\":{\"limits\":" + alert(Controller::limitsAlert())
        + ",\"failure\":" + alert(Controller::failureAlert()) + "}" + ",\"buttons\":{\"cancel\":"
        + quoted(entryWindow::cancelTitle) + ",\"add\":" + quoted(entryWindow::addTitle) + "}"
        + ",\"window\":{\"styleMask\":" + std::to_string(entryWindow::styleMask)
        + ",\"content\":" + rect(entryWindow::contentRect)
        + ",\"minSize\":" + numbers({entryWindow::minSize.width, entryWindow::minSize.height}) + "}"
        + ",\"views\":{\"hint\":" + placement(entryWindow::hint) + ",\"scrollView\":"
        + placement(entryWindow::scrollView) + ",\"cancel\":" + placement(entryWindow::cancelButton)
        + ",\"add\":" + placement(entryWindow::addButton) + "}"
        + ",\"menus\":" + menus(*makeMainMenu()) + ",\"handlerStartGracePeriodMs\":"
        + std::to_string(system::handlerStartGracePeriod().count()) + "}\n";
    std::fputs(json.c_str(), stdout);
    return 0;
}
