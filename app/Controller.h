// The application's one controller: it owns the window and the editor, turns the editor's text
// into one batch for Things, and ends the program.
#pragma once

#include "platform/desktop/ApplicationDelegate.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Object.h"
#include "platform/desktop/Text.h"
#include "platform/desktop/TextDelegate.h"
#include "platform/desktop/WindowDelegate.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace platform {
class Window;
}

class Controller : public std::enable_shared_from_this<Controller>,
                   public platform::Object,
                   public platform::ApplicationDelegate,
                   public platform::WindowDelegate,
                   public platform::TextDelegate
{
public:
    // The batch limits: how many titles, and how many UTF-16 code units in the titles joined by
    // line feeds, one batch may carry. The limits alert is built from them. Prose that repeats
    // them, to be changed with them: README.md (the batch limits), share/brindlepad.1.in,
    // share/org.brindlepad.Brindlepad.metainfo.xml.in, and the package description in the
    // top-level CMakeLists.txt.
    static constexpr std::size_t maximumTitleCount = 250;
    static constexpr std::size_t maximumJoinedLength = 4000;

    // The alert for a batch over the limits, and the one for a hand-over that failed.
    static platform::Alert limitsAlert();
    static platform::Alert failureAlert();

    // What builds the menus and the window once the application has launched. It lives with the
    // interface it builds, so the controller does not depend on that interface.
    using LaunchSequence = std::function<void(Controller &controller)>;

    explicit Controller(LaunchSequence launchSequence = {});

    // Runs the launch sequence.
    void applicationDidFinishLaunching(const platform::Notification &notification) override;
    // Ends the program.
    void windowWillClose(const platform::Notification &notification) override;
    // A list is on its way: readies the hand-over, so that it is quick when the list is sent.
    void textDidBeginEditing(const platform::Notification &notification) override;

    // Hands the editor's titles to Things as one batch: a beep when there are none, an alert
    // when they exceed the batch limits or Things cannot be reached (the text stays as it is),
    // and the end of the program once the hand-over succeeded.
    void add(platform::Object *sender);
    // Ends the program.
    void close(platform::Object *sender);

    // Everything runs on the main thread, so the properties are plain shared pointers.
    std::shared_ptr<platform::Window> window() const { return m_window; }
    void setWindow(std::shared_ptr<platform::Window> window) { m_window = std::move(window); }
    std::shared_ptr<platform::Text> editor() const { return m_editor; }
    void setEditor(std::shared_ptr<platform::Text> editor) { m_editor = std::move(editor); }
    // True while a hand-over is in flight, and for good once one has succeeded.
    bool adding() const { return m_adding.load(); }
    void setAdding(bool adding) { m_adding.store(adding); }

private:
    LaunchSequence m_launchSequence;
    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<platform::Text> m_editor;
    std::atomic<bool> m_adding = false;
};
