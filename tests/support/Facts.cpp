// Prints what the tests outside C++ must know of the program, as one JSON object, from the
// program's own sources: the window's texts, style, buttons and their mnemonics, frames and masks,
// the menus, the batch limits, the alerts and how long a hand-over waits for the handler's start.
// The end-to-end and accessibility tests and the benchmarks read it instead of restating it.
#include "app/Controller.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Controls.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/Mnemonics.h"
#include "platform/appkit/QtString.h"
#include "platform/appkit/System.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/String.h"
#include "ui/EntryWindow.h"
#include "ui/LaunchSequence.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

// Writes JSON as it goes: a value after a key in an object, or one after another in an array, with
// the commas between them.
class JsonWriter
{
public:
    JsonWriter &beginObject() { return open('{'); }
    JsonWriter &endObject() { return close('}'); }
    JsonWriter &beginArray() { return open('['); }
    JsonWriter &endArray() { return close(']'); }
    // The key of the next value in the object: a plain name, with nothing to escape.
    JsonWriter &key(const char *name)
    {
        separate();
        m_out += '"' + std::string(name) + "\":";
        m_afterKey = true;
        return *this;
    }
    JsonWriter &value(const String &text)
    {
        separate();
        m_out += '"';
        for (const char c : utf8String(text)) {
            if (c == '"' || c == '\\')
                m_out += '\\';
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                m_out += escaped;
            } else {
                m_out += c;
            }
        }
        m_out += '"';
        return *this;
    }
    JsonWriter &value(const char16_t *text) { return value(String(text)); }
    template <std::integral Number> JsonWriter &value(Number number)
    {
        separate();
        m_out += std::to_string(number);
        return *this;
    }
    JsonWriter &value(double number)
    {
        separate();
        // Whole numbers as JSON integers, as every length of the layout is.
        const auto whole = static_cast<long long>(number);
        m_out += whole == number ? std::to_string(whole) : std::to_string(number);
        return *this;
    }
    JsonWriter &value(std::initializer_list<double> numbers)
    {
        beginArray();
        for (const double number : numbers)
            value(number);
        return endArray();
    }
    JsonWriter &value(const Rect &r) { return value({r.x, r.y, r.width, r.height}); }

    const std::string &text() const { return m_out; }

private:
    void separate()
    {
        if (!m_afterKey && !m_empty)
            m_out += ',';
        m_afterKey = m_empty = false;
    }
    JsonWriter &open(char bracket)
    {
        separate();
        m_out += bracket;
        m_empty = true;
        return *this;
    }
    JsonWriter &close(char bracket)
    {
        m_out += bracket;
        m_empty = false;
        return *this;
    }

    std::string m_out;
    bool m_empty = true;
    bool m_afterKey = false;
};

void writePlacement(JsonWriter &json, const entryWindow::Placement &p)
{
    json.beginObject()
        .key("frame")
        .value(p.frame)
        .key("mask")
        .value(p.autoresizingMask)
        .endObject();
}

void writeAlert(JsonWriter &json, const Alert &a)
{
    json.beginObject()
        .key("message")
        .value(a.messageText)
        .key("informative")
        .value(a.informativeText)
        .endObject();
}

// The menu bar's menus in order, each with its items' titles and key equivalents.
void writeMenus(JsonWriter &json, const Menu &bar)
{
    json.beginArray();
    for (const auto &menuItem : bar.items()) {
        const Menu *menu = menuItem->submenu();
        if (!menu)
            continue;
        json.beginObject().key("title").value(menu->title()).key("items").beginArray();
        for (const auto &item : menu->items())
            json.beginObject()
                .key("title")
                .value(item->title())
                .key("key")
                .value(item->keyEquivalent())
                .endObject();
        json.endArray().endObject();
    }
    json.endArray();
}

// The letter that reaches each button with Alt, by its name, as the launched window shows them;
// empty where the system has no mnemonics.
void writeMnemonics(JsonWriter &json)
{
    auto controller = std::make_shared<Controller>(runLaunchSequence);
    controller->applicationDidFinishLaunching({});
    const QList<QWidget *> widgets = controller->window()->qtWindow()->findChildren<QWidget *>();
    json.beginObject();
    for (const entryWindow::ButtonRow &row : entryWindow::buttons) {
        QString letter;
        for (QWidget *widget : widgets) {
            const auto *button = dynamic_cast<const Button *>(widget);
            if (button && button->title() == row.title)
                letter = mnemonicOf(button->text());
        }
        json.key(row.name).value(fromQString(letter));
    }
    json.endObject();
}

} // namespace

int main()
{
    // The application names itself as it starts, and the hint needs Qt's key names.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    JsonWriter json;
    json.beginObject()
        .key("applicationName")
        .value(fromQString(QCoreApplication::applicationName()))
        .key("title")
        .value(entryWindow::title)
        .key("hint")
        .value(entryWindow::hintText())
        .key("editorLabel")
        .value(entryWindow::editorAccessibilityLabel)
        .key("maximumTitleCount")
        .value(Controller::maximumTitleCount)
        .key("maximumJoinedLength")
        .value(Controller::maximumJoinedLength)
        .key("alerts")
        .beginObject()
        .key("limits");
    writeAlert(json, Controller::limitsAlert());
    json.key("failure");
    writeAlert(json, Controller::failureAlert());
    json.endObject();

    // Each button's title by its name, in the window's tab order.
    json.key("buttons").beginObject();
    for (const entryWindow::ButtonRow &button : entryWindow::buttons)
        json.key(button.name).value(button.title);
    json.endObject();
    json.key("mnemonics");
    writeMnemonics(json);

    json.key("window")
        .beginObject()
        .key("styleMask")
        .value(entryWindow::styleMask)
        .key("content")
        .value(entryWindow::contentRect)
        .key("minSize")
        .value({entryWindow::minSize.width, entryWindow::minSize.height})
        .endObject();

    // Every view's placement: the hint, the scroll view, and the buttons by name.
    json.key("views").beginObject().key("hint");
    writePlacement(json, entryWindow::hint);
    json.key("scrollView");
    writePlacement(json, entryWindow::scrollView);
    for (const entryWindow::ButtonRow &button : entryWindow::buttons) {
        json.key(button.name);
        writePlacement(json, button.placement);
    }
    json.endObject();

    json.key("menus");
    writeMenus(json, *makeMainMenu());
    json.key("handlerStartGracePeriodMs")
        .value(system::handlerStartGracePeriod().count())
        .endObject();
    std::fputs((json.text() + "\n").c_str(), stdout);
    return 0;
}
