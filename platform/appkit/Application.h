// The one application object: the event loop, its delegate, and the end of the program.
#pragma once

#include "platform/desktop/Object.h"
#include "platform/desktop/Responder.h"

#include <memory>

class QWidget;

namespace platform {

class ApplicationDelegate;
class Menu;
class Window;

enum ApplicationActivationPolicy {
    ApplicationActivationPolicyRegular = 0, // a menu bar and a Dock icon
    ApplicationActivationPolicyAccessory = 1,
    ApplicationActivationPolicyProhibited = 2,
};

class Application : public Object, public Responder
{
public:
    // The application object, made on first use together with the desktop services it
    // installs. Where no graphical display can be opened it says so on standard error and
    // ends the process with status 1.
    static Application &sharedApplication();

    // Not owned: the caller keeps the delegate alive while the loop runs.
    void setDelegate(ApplicationDelegate *delegate);

    // Calls the delegate's applicationDidFinishLaunching(), then runs the event loop unless the
    // application has terminated meanwhile. Returns 0 once it has terminated.
    int run();

    // Ends the event loop and with it the program, with status 0.
    void terminate(Object *sender);

    void setActivationPolicy(ApplicationActivationPolicy policy) { m_activationPolicy = policy; }
    ApplicationActivationPolicy activationPolicy() const { return m_activationPolicy; }

    // The menu bar; complete before it is installed. Windows made afterwards show it where
    // menus live in windows; on macOS it is the global menu bar.
    void setMainMenu(std::unique_ptr<Menu> menu);
    Menu *mainMenu() const;

    // The window that makeKeyAndOrderFront() last brought up.
    Window *keyWindow() const { return m_keyWindow; }
    void setKeyWindow(Window *window) { m_keyWindow = window; }
    // Brings the key window to the front with the keyboard, even from behind other programs.
    void activateIgnoringOtherApps(bool ignoring);

    // A window has been shown: the start is over once it draws its first frame, and then its
    // watch ends.
    void windowDidShow(QWidget &window);

    // Sends the action to the target or, without one, along the responder chain: from the key
    // window's first responder through its superviews to the application. Answers whether
    // someone handled it.
    bool sendAction(const Selector &action, Responder *target, Object *sender);

    // terminate:, through the desktop services so that tests can observe it.
    bool tryToPerform(const Selector &action, Object *sender) override;

    ~Application() override;

private:
    Application();

    struct Private;
    friend class FirstFrame;
    void windowDidDraw();
    std::unique_ptr<Private> d;
    ApplicationActivationPolicy m_activationPolicy = ApplicationActivationPolicyProhibited;
    Window *m_keyWindow = nullptr;
};

} // namespace platform
