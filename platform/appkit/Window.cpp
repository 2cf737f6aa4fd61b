// The window over QMainWindow: the menu bar above, the content view as its central widget.
#include "Window.h"

#include "Application.h"
#include "MenuBarPlacement.h"
#include "PointScale.h"
#include "QtString.h"
#include "View.h"
#include "WindowDelegate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QMenuBar>
#include <QScreen>

namespace platform {

class ContentView : public QWidget, public View
{
public:
    ContentView()
        : View(this)
    { }
};

class WindowWidget : public QMainWindow
{
public:
    explicit WindowWidget(Window *owner)
        : m_owner(owner)
    { }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_owner->windowWillClose();
        event->accept();
    }

    bool event(QEvent *event) override
    {
        // The decorations' size is known only once the window is shown and framed.
        if (event->type() == QEvent::Show || event->type() == QEvent::Move)
            m_owner->applyMinimumSize();
        return QMainWindow::event(event);
    }

private:
    Window *m_owner;
};

namespace {

Qt::WindowFlags flagsOf(unsigned styleMask)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (styleMask & WindowStyleMaskTitled)
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (styleMask & WindowStyleMaskClosable)
        flags |= Qt::WindowCloseButtonHint;
    if (styleMask & WindowStyleMaskMiniaturizable)
        flags |= Qt::WindowMinimizeButtonHint;
    if (styleMask & WindowStyleMaskResizable)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

View *viewWithWidget(View *view, const QWidget *widget)
{
    if (view->widget() == widget)
        return view;
    for (View *subview : view->subviews()) {
        if (View *found = viewWithWidget(subview, widget))
            return found;
    }
    return nullptr;
}

} // namespace

Window::Window(const Rect &contentRect, unsigned styleMask, BackingStoreType, bool)
    : m_window(std::make_unique<WindowWidget>(this))
    , m_styleMask(styleMask)
{
    m_window->setWindowFlags(flagsOf(styleMask));
    auto *content = new ContentView;
    m_window->setCentralWidget(content);
    if (const Menu *mainMenu = Application::sharedApplication().mainMenu()) {
        if (QMenuBar *menuBar = makeWindowMenuBar(*mainMenu, m_window.get()))
            m_window->setMenuBar(menuBar);
    }
    content->setFrame({0, 0, contentRect.width, contentRect.height});
    setContentSize(contentRect.size());
    if (!(styleMask & WindowStyleMaskResizable))
        m_window->setFixedSize(m_window->size());
}

Window::~Window()
{
    Application &application = Application::sharedApplication();
    if (application.keyWindow() == this)
        application.setKeyWindow(nullptr);
}

String Window::title() const
{
    return fromQString(m_window->windowTitle());
}

void Window::setTitle(const String &title)
{
    m_window->setWindowTitle(toQString(title));
}

View *Window::contentView() const
{
    return dynamic_cast<ContentView *>(m_window->centralWidget());
}

void Window::setContentSize(const Size &size)
{
    const int width = pixelsFromPoints(size.width);
    int menuHeight = 0;
    if (QWidget *menu = m_window->menuWidget())
        menuHeight
            = menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->sizeHint().height();
    m_window->resize(width, pixelsFromPoints(size.height) + menuHeight);
}

void Window::setMinSize(const Size &size)
{
    m_minSize = size;
    applyMinimumSize();
}

void Window::applyMinimumSize()
{
    QSize decorations = m_window->frameGeometry().size() - m_window->geometry().size();
    if (decorations.isNull())
        decorations = QSize(int(m_announcedDecorations.width), int(m_announcedDecorations.height));
    m_window->setMinimumSize(std::max(0, pixelsFromPoints(m_minSize.width) - decorations.width()),
        std::max(0, pixelsFromPoints(m_minSize.height) - decorations.height()));
}

void Window::centreFrame(const QMargins &frame)
{
    const QScreen *screen
        = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frameSize = m_window->size().grownBy(frame);
    // The content's own position: a window manager keeps it and builds the frame around it.
    m_window->move(available.x() + (available.width() - frameSize.width()) / 2 + frame.left(),
        available.y() + (available.height() - frameSize.height()) / 2 + frame.top());
}

void Window::makeKeyAndOrderFront(Object *)
{
    m_window->show();
    // Showing the window inside the running event loop leaves its children's update requests
    // queued; handled after the first exposure, they would paint the whole window a second
    // time. Handled now, before it is mapped, they only mark what the first frame paints.
    QCoreApplication::sendPostedEvents(m_window.get(), QEvent::UpdateRequest);
    m_window->raise();
    m_window->activateWindow();
    Application::sharedApplication().setKeyWindow(this);
}

bool Window::makeFirstResponder(View *view)
{
    if (!view || view->widget()->window() != m_window.get())
        return false;
    view->widget()->setFocus(Qt::OtherFocusReason);
    return true;
}

View *Window::firstResponder() const
{
    const QWidget *focused = m_window->focusWidget();
    return focused ? viewWithWidget(contentView(), focused) : nullptr;
}

void Window::windowWillClose()
{
    if (m_delegate)
        m_delegate->windowWillClose({this});
}

QMainWindow *Window::qtWindow() const
{
    return m_window.get();
}

} // namespace platform
