// A top-level window: its content view with AppKit geometry, title, style, delegate, minimum
// size, placement, and which of its views has the keyboard.
#pragma once

#include "Geometry.h"
#include "platform/desktop/Object.h"
#include "platform/foundation/String.h"

#include <memory>

class QMainWindow;
class QMargins;

namespace platform {

class View;
class WindowDelegate;

enum WindowStyleMask : unsigned {
    WindowStyleMaskBorderless = 0,
    WindowStyleMaskTitled = 1,
    WindowStyleMaskClosable = 2,
    WindowStyleMaskMiniaturizable = 4,
    WindowStyleMaskResizable = 8,
};

enum BackingStoreType { BackingStoreBuffered = 2 };

class Window : public Object
{
public:
    // A window whose content area has the rectangle's size. Where menus live in windows (not on
    // macOS) it shows the application's main menu above that area.
    Window(const Rect &contentRect, unsigned styleMask, BackingStoreType backing, bool defer);
    ~Window() override;

    String title() const;
    void setTitle(const String &title);
    unsigned styleMask() const { return m_styleMask; }

    // Not owned.
    WindowDelegate *delegate() const { return m_delegate; }
    void setDelegate(WindowDelegate *delegate) { m_delegate = delegate; }

    // The smallest frame, title bar and other decorations included.
    Size minSize() const { return m_minSize; }
    void setMinSize(const Size &size);

    View *contentView() const;
    void setContentSize(const Size &size);

    // Places the window in the middle of its screen's available area by its whole frame, title
    // bar included, or where the system itself centres windows.
    void center();
    void makeKeyAndOrderFront(Object *sender);
    // Brings the window in front of the other windows.
    void orderFront(Object *sender);
    // Gives the view the keyboard; answers whether it could.
    bool makeFirstResponder(View *view);
    View *firstResponder() const;

    QMainWindow *qtWindow() const;

private:
    friend class WindowWidget;
    void applyMinimumSize();
    // Where the system has mnemonics, gives the window's buttons letters of their own.
    void giveButtonsMnemonics();
    // Centers the window by its frame, as far as the frame is known; before it is shown, the
    // minimum size counts the frame announced.
    void centerByFrame(bool beforeShowing);
    // Moves the window so that its content grown by `frame` stands in the middle of its
    // screen's available area.
    void moveFrameToScreenCenter(const QMargins &frame);
    // Centers the window by its frame once the window manager has drawn it, if it could not be
    // known before showing; answers whether there is nothing more to wait for.
    bool centerOnceFramed();
    void windowWillClose();

    std::unique_ptr<QMainWindow> m_window;
    unsigned m_styleMask;
    WindowDelegate *m_delegate = nullptr;
    Size m_minSize;
    // The frame's share of the window's size in pixels, as the window manager announced it before
    // the window was mapped; until Qt itself sees the frame, the minimum size counts it.
    Size m_announcedDecorations;
    // Centred without its frame, which the window manager tells only once it has drawn it.
    bool m_awaitingFrame = false;
    // To be centred at showing, when the frame asked for ahead has had the longest to come.
    bool m_centerWhenShown = false;
};

} // namespace platform
