// The window over QMainWindow: the menu bar above, the content view as its central widget.
#include "Window.h"

#include "Application.h"
#include "Controls.h"
#include "Menu.h"
#include "Mnemonics.h"
#include "PointScale.h"
#include "QtString.h"
#include "System.h"
#include "View.h"
#include "platform/desktop/WindowDelegate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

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
        // Sent before the window is mapped.
        if (event->type() == QEvent::Show && std::exchange(m_owner->m_centerWhenShown, false))
            m_owner->centerByFrame(true);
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
    const Menu *mainMenu = Application::sharedApplication().mainMenu();
    if (mainMenu && system::menusLiveInWindows())
        m_window->setMenuBar(makeMenuBar(*mainMenu, m_window.get()));
    // The answers asked for so far are in by now; what they lead to travels while the window is
    // sized.
    system::askAheadForWindowPlacement();
    content->setFrame({0, 0, contentRect.width, contentRect.height});
    setContentSize(contentRect.size());
    if (!(styleMask & WindowStyleMaskResizable))
        m_window->setFixedSize(m_window->size());
    system::windowCreated(*m_window);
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
    // The margins, not the difference of the two sizes, which may be a step apart while the
    // window is being resized.
    const QWindow *handle = m_window->windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    QSize decorations(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (decorations.isNull() || decorations.width() < 0 || decorations.height() < 0)
        decorations = QSize(int(m_announcedDecorations.width), int(m_announcedDecorations.height));
    m_window->setMinimumSize(std::max(0, pixelsFromPoints(m_minSize.width) - decorations.width()),
        std::max(0, pixelsFromPoints(m_minSize.height) - decorations.height()));
}

void Window::center()
{
    if (system::centerBySystem(*m_window))
        return;
    // A window made ahead of showing has asked for its frame; the window manager answers while
    // the window is laid out for showing, and moving the window then costs no more than now.
    if (!m_window->isVisible() && m_window->testAttribute(Qt::WA_WState_Created)) {
        m_centerWhenShown = true;
        return;
    }
    centerByFrame(!m_window->isVisible());
}

void Window::centerByFrame(bool beforeShowing)
{
    const std::optional<QMargins> frame = system::windowFrame(*m_window);
    if (frame && beforeShowing) {
        m_announcedDecorations
            = {double(frame->left() + frame->right()), double(frame->top() + frame->bottom())};
        applyMinimumSize();
    }
    m_awaitingFrame = !frame;
    moveFrameToScreenCenter(frame.value_or(QMargins()));
}

void Window::moveFrameToScreenCenter(const QMargins &frame)
{
    const QScreen *screen
        = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frameSize = m_window->size().grownBy(frame);
    const QPoint content(available.x() + (available.width() - frameSize.width()) / 2 + frame.left(),
        available.y() + (available.height() - frameSize.height()) / 2 + frame.top());
    // Qt moves a window by the corner of the frame it knows of, which before the window manager
    // has framed it is the content's own corner.
    m_window->move(content - (m_window->geometry().topLeft() - m_window->pos()));
}

bool Window::centerOnceFramed()
{
    if (!m_awaitingFrame)
        return true;
    const std::optional<QMargins> frame = system::windowFrame(*m_window);
    if (!frame)
        return false;
    m_awaitingFrame = false;
    m_announcedDecorations
        = {double(frame->left() + frame->right()), double(frame->top() + frame->bottom())};
    applyMinimumSize();
    moveFrameToScreenCenter(*frame);
    return true;
}

void Window::giveButtonsMnemonics()
{
    if (!system::usesMnemonics())
        return;
    // The menu bar's letters are the window's too: Alt and a letter opens a menu.
    QString taken;
    if (auto *bar = qobject_cast<QMenuBar *>(m_window->menuWidget())) {
        for (const QAction *menu : bar->actions())
            taken += mnemonicOf(menu->text());
    }
    QList<Button *> buttons;
    QStringList titles;
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        if (auto *button = dynamic_cast<Button *>(widget)) {
            buttons.append(button);
            titles.append(toQString(button->title()));
        }
    }
    titles = withMnemonics(titles, taken);
    for (Button *button : buttons)
        button->setShownTitle(titles.takeFirst());
}

void Window::makeKeyAndOrderFront(Object *)
{
    giveButtonsMnemonics();
    m_window->show();
    // Shown inside the running event loop, the children's update requests wait in the queue and
    // would repaint the whole window after its first exposure; handled before mapping, they only
    // mark what the first frame paints.
    QCoreApplication::sendPostedEvents(m_window.get(), QEvent::UpdateRequest);
    if (m_awaitingFrame) {
        // The frame shows up shortly after mapping; a window manager that has not framed the
        // window within a second never will.
        auto *poll = new QTimer(m_window.get());
        poll->start(5);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, rounds = 200]() mutable {
            if (centerOnceFramed() || --rounds == 0)
                poll->deleteLater();
        });
    }
    orderFront(nullptr);
    m_window->activateWindow();
    Application::sharedApplication().setKeyWindow(this);
    Application::sharedApplication().windowDidShow(*m_window);
}

void Window::orderFront(Object *)
{
    // A window being shown is mapped on top already. Raising it too would restack it, and Qt
    // would ask the X server for its place and frame again before the first frame is drawn.
    if (const QWindow *handle = m_window->windowHandle(); handle && handle->isExposed())
        m_window->raise();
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
