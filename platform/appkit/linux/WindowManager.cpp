// What an X11 window manager does with the program's windows. The frame it draws around one:
// asked for before the window is mapped (_NET_REQUEST_FRAME_EXTENTS), so that the window can be
// centred by its frame at once, or read off the window once the window manager has framed it.
// And where a window hidden for a moment comes back: where it was.
#include "platform/appkit/System.h"
#include "platform/appkit/linux/Resolve.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform {

namespace {

// The XCB functions the program uses, from the library that Qt's X11 plugin loaded. Looked up,
// not linked: linking it would put XCB early in the loader's search order for every symbol.
struct Xcb
{
    decltype(&xcb_get_setup) getSetup;
    decltype(&xcb_setup_roots_length) setupRootsLength;
    decltype(&xcb_setup_roots_iterator) setupRootsIterator;
    decltype(&xcb_get_geometry) getGeometry;
    decltype(&xcb_get_geometry_reply) getGeometryReply;
    decltype(&xcb_intern_atom) internAtom;
    decltype(&xcb_intern_atom_reply) internAtomReply;
    decltype(&xcb_get_property) getProperty;
    decltype(&xcb_get_property_reply) getPropertyReply;
    decltype(&xcb_get_property_value) getPropertyValue;
    decltype(&xcb_get_property_value_length) getPropertyValueLength;
    decltype(&xcb_send_event) sendEvent;
    decltype(&xcb_flush) flush;
    decltype(&xcb_translate_coordinates) translateCoordinates;
    decltype(&xcb_translate_coordinates_reply) translateCoordinatesReply;
    decltype(&xcb_configure_window) configureWindow;
    decltype(&xcb_poll_for_reply) pollForReply;
};

// Null where no XCB is loaded, or one without every function.
const Xcb *xcb()
{
    static const Xcb *const loaded = []() -> const Xcb * {
        void *library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
        static Xcb found;
        if (!library || !resolve(library, "xcb_get_setup", found.getSetup)
            || !resolve(library, "xcb_setup_roots_length", found.setupRootsLength)
            || !resolve(library, "xcb_setup_roots_iterator", found.setupRootsIterator)
            || !resolve(library, "xcb_get_geometry", found.getGeometry)
            || !resolve(library, "xcb_get_geometry_reply", found.getGeometryReply)
            || !resolve(library, "xcb_intern_atom", found.internAtom)
            || !resolve(library, "xcb_intern_atom_reply", found.internAtomReply)
            || !resolve(library, "xcb_get_property", found.getProperty)
            || !resolve(library, "xcb_get_property_reply", found.getPropertyReply)
            || !resolve(library, "xcb_get_property_value", found.getPropertyValue)
            || !resolve(library, "xcb_get_property_value_length", found.getPropertyValueLength)
            || !resolve(library, "xcb_send_event", found.sendEvent)
            || !resolve(library, "xcb_flush", found.flush)
            || !resolve(library, "xcb_translate_coordinates", found.translateCoordinates)
            || !resolve(library, "xcb_translate_coordinates_reply", found.translateCoordinatesReply)
            || !resolve(library, "xcb_configure_window", found.configureWindow)
            || !resolve(library, "xcb_poll_for_reply", found.pollForReply))
            return nullptr;
        return &found;
    }();
    return loaded;
}

// The 32-bit values of a property's reply, which it frees; none where the property is not set.
std::vector<uint32_t> cardinals(xcb_get_property_reply_t *reply)
{
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb()->getPropertyValue(reply));
        values.assign(data, data + xcb()->getPropertyValueLength(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::vector<uint32_t> cardinals(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return cardinals(xcb()->getPropertyReply(connection, cookie, nullptr));
}

// The values asked for, only if the answer is there already unless `wait`.
std::optional<std::vector<uint32_t>> takeCardinals(
    xcb_connection_t *connection, xcb_get_property_cookie_t cookie, bool wait)
{
    if (wait)
        return cardinals(connection, cookie);
    void *reply = nullptr;
    if (!xcb()->pollForReply(connection, cookie.sequence, &reply, nullptr))
        return std::nullopt;
    return cardinals(static_cast<xcb_get_property_reply_t *>(reply));
}

xcb_get_property_cookie_t askProperty(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return xcb()->getProperty(connection, false, window, property, type, 0, 1024);
}

std::vector<uint32_t> cardinals(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return cardinals(connection, askProperty(connection, window, property, type));
}

// The window's _NET_FRAME_EXTENTS in the window's own pixels, if the window manager has set it.
std::optional<QMargins> frameExtents(
    xcb_connection_t *connection, xcb_window_t id, xcb_atom_t extents, const QMainWindow &window)
{
    const std::vector<uint32_t> values = cardinals(connection, id, extents, XCB_ATOM_CARDINAL);
    if (values.size() != 4) // left, right, top, bottom
        return std::nullopt;
    // The window manager counts device pixels; the window's geometry is in Qt's
    // device-independent ones, which differ on a scaled screen.
    const qreal ratio = window.devicePixelRatioF();
    return QMargins(qRound(values[0] / ratio), qRound(values[2] / ratio), qRound(values[1] / ratio),
        qRound(values[3] / ratio));
}

// Asks until the answer is there or the time is up, and returns the last answer. The pause
// between asks is short: each ask is a round trip already, and the pause only keeps it from
// spinning.
template <typename Ask> auto askUntil(std::chrono::milliseconds limit, Ask ask) -> decltype(ask())
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        auto answer = ask();
        if (answer || Clock::now() >= deadline)
            return answer;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// What the display tells of its window manager, asked once: the atoms, whether a window manager
// runs, and whether it answers requests for the frame ahead of mapping.
struct WindowManager
{
    xcb_window_t root = 0;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE; // WM_STATE, which it sets on the windows it manages
    bool running = false;
    bool answersRequests = false;
};

// The root window a new top-level window of the program's will have: on a display with one
// screen (nearly all), that screen's, with no window needed; otherwise the one the native window
// is made on, which winId() makes now.
xcb_window_t rootWindow(xcb_connection_t *connection, const QWidget &window)
{
    const xcb_setup_t *setup = xcb()->getSetup(connection);
    if (xcb()->setupRootsLength(setup) == 1)
        return xcb()->setupRootsIterator(setup).data->root;
    xcb_get_geometry_reply_t *geometry = xcb()->getGeometryReply(
        connection, xcb()->getGeometry(connection, xcb_window_t(window.winId())), nullptr);
    const xcb_window_t root = geometry ? geometry->root : 0;
    std::free(geometry);
    return root;
}

// The atoms the window manager is asked about, all asked for at once: one round trip.
constexpr const char *managerAtomNames[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
    "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "WM_STATE"};
constexpr int managerAtomCount = int(std::size(managerAtomNames));

// What has been asked of the window manager ahead of the first window, on one connection: the
// atoms; once they are known, the root window's properties that name the window manager; and once
// those are known, the named window's own. Each question is answered once, by askWindowManager().
struct ManagerQuestions
{
    xcb_connection_t *connection = nullptr;
    xcb_intern_atom_cookie_t atomCookies[managerAtomCount] = {};
    bool atomTaken[managerAtomCount] = {};
    xcb_atom_t atoms[managerAtomCount] = {};
    xcb_window_t root = 0; // whose properties have been asked for, if any
    xcb_get_property_cookie_t checkCookie = {};
    xcb_get_property_cookie_t supportedCookie = {};
    std::optional<std::vector<uint32_t>> checkWindow; // the root's answers, once taken
    std::optional<std::vector<uint32_t>> supports;
    bool checkBackAsked = false;
    xcb_get_property_cookie_t checkBackCookie = {};
} questions;
// Set once the window manager is known: nothing is asked ahead after that.
bool managerKnown = false;

bool namesAWindowManager(const xcb_atom_t (&atoms)[managerAtomCount])
{
    // Atoms that no client has named yet: no window manager has run on this display.
    return atoms[0] != XCB_ATOM_NONE && atoms[1] != XCB_ATOM_NONE && atoms[3] != XCB_ATOM_NONE;
}

void askManagerAtoms(xcb_connection_t *connection)
{
    if (questions.connection == connection)
        return;
    questions = {};
    for (int i = 0; i < managerAtomCount; ++i) {
        const char *name = managerAtomNames[i];
        questions.atomCookies[i]
            = xcb()->internAtom(connection, true, uint16_t(std::strlen(name)), name);
    }
    questions.connection = connection;
}

// Takes the atoms' answers; only those already there unless `wait`. True once all are known.
bool takeManagerAtoms(xcb_connection_t *connection, bool wait)
{
    for (int i = 0; i < managerAtomCount; ++i) {
        if (questions.atomTaken[i])
            continue;
        void *reply = nullptr;
        if (wait) {
            reply = xcb()->internAtomReply(connection, questions.atomCookies[i], nullptr);
        } else if (!xcb()->pollForReply(
                       connection, questions.atomCookies[i].sequence, &reply, nullptr)) {
            return false;
        }
        const auto *atom = static_cast<xcb_intern_atom_reply_t *>(reply);
        questions.atoms[i] = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        questions.atomTaken[i] = true;
    }
    return true;
}

// A running window manager names a window of its own on the root, which names itself back;
// what a window manager that has quit leaves behind does not. What it supports is asked for in
// the same round trip.
void askManagerProperties(xcb_connection_t *connection, ManagerQuestions &asking, xcb_window_t root)
{
    asking.root = root;
    asking.checkCookie = askProperty(connection, root, asking.atoms[0], XCB_ATOM_WINDOW);
    asking.supportedCookie = askProperty(connection, root, asking.atoms[1], XCB_ATOM_ATOM);
}

// Takes the root's answers; only those already there unless `wait`. True once both are known.
bool takeManagerProperties(xcb_connection_t *connection, ManagerQuestions &asking, bool wait)
{
    if (!asking.checkWindow)
        asking.checkWindow = takeCardinals(connection, asking.checkCookie, wait);
    if (asking.checkWindow && !asking.supports)
        asking.supports = takeCardinals(connection, asking.supportedCookie, wait);
    return asking.supports.has_value();
}

// The window the root names, asked to name itself back.
void askCheckBack(xcb_connection_t *connection, ManagerQuestions &asking)
{
    if (asking.checkWindow->size() == 1)
        asking.checkBackCookie = askProperty(
            connection, asking.checkWindow->front(), asking.atoms[0], XCB_ATOM_WINDOW);
    asking.checkBackAsked = true;
}

WindowManager askWindowManager(xcb_connection_t *connection, xcb_window_t root)
{
    askManagerAtoms(connection);
    takeManagerAtoms(connection, true);
    ManagerQuestions asked = std::exchange(questions, {});
    managerKnown = true;
    WindowManager manager;
    manager.root = root;
    manager.request = asked.atoms[2];
    manager.extents = asked.atoms[3];
    manager.state = asked.atoms[4];
    if (!root || !namesAWindowManager(asked.atoms))
        return manager;
    // Asked ahead, they are this root's: the display has one screen, whose root is every window's.
    if (asked.root == 0)
        askManagerProperties(connection, asked, root);
    takeManagerProperties(connection, asked, true);
    if (!asked.checkBackAsked)
        askCheckBack(connection, asked);
    const std::vector<uint32_t> &checkWindow = *asked.checkWindow;
    const std::vector<uint32_t> &supports = *asked.supports;
    manager.running
        = checkWindow.size() == 1 && cardinals(connection, asked.checkBackCookie) == checkWindow;
    manager.answersRequests = manager.running && manager.request != XCB_ATOM_NONE
        && std::find(supports.begin(), supports.end(), manager.request) != supports.end();
    return manager;
}

// The display's connection where the window is an X11 one; the offscreen platform answers to
// the X11 interface too, with no connection.
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !xcb())
        return nullptr;
    return x11->connection();
}

const WindowManager &windowManager(xcb_connection_t *connection, const QWidget &window)
{
    static const WindowManager manager
        = askWindowManager(connection, rootWindow(connection, window));
    return manager;
}

// Set on a window once its frame has been asked for.
constexpr char frameRequested[] = "brindlepadFrameRequested";

void requestFrame(xcb_connection_t *connection, const WindowManager &manager, QMainWindow &window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = manager.request;
    xcb()->sendEvent(connection, false, manager.root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
    xcb()->flush(connection);
    window.setProperty(frameRequested, true);
}

// A real ConfigureNotify of a top-level window may give its position within a window manager's
// frame, so Qt asks the X server where the window is for each one: a round trip, which on
// openbox waits out the grab it holds while it frames the window. Until the window manager has
// reparented a window, the window is the root's child and the event gives its place on the root,
// as a sent one does, whose position Qt takes as it is. The events of a window made ahead and
// placed before it is mapped are passed to Qt as sent, until the window's ReparentNotify.
class PlacedBeforeFraming : public QAbstractNativeEventFilter
{
public:
    void watch(xcb_window_t window)
    {
        m_window = window;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!m_window || type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        constexpr uint8_t sent = 0x80;
        switch (event->response_type) {
        case XCB_CONFIGURE_NOTIFY:
            if (reinterpret_cast<xcb_configure_notify_event_t *>(event)->window == m_window)
                event->response_type |= sent;
            break;
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<xcb_reparent_notify_event_t *>(event)->window == m_window)
                m_window = 0;
            break;
        }
        return false;
    }

private:
    xcb_window_t m_window = 0;
};

} // namespace

void system::askAheadForWindowPlacement()
{
    xcb_connection_t *connection = managerKnown ? nullptr : x11Connection();
    if (!connection)
        return;
    if (questions.connection != connection) {
        askManagerAtoms(connection);
    } else if (questions.root == 0) {
        if (!takeManagerAtoms(connection, false) || !namesAWindowManager(questions.atoms))
            return;
        // The root's properties are asked for ahead only where the display has one screen, whose
        // root every window has.
        const xcb_setup_t *setup = xcb()->getSetup(connection);
        if (xcb()->setupRootsLength(setup) != 1)
            return;
        askManagerProperties(connection, questions, xcb()->setupRootsIterator(setup).data->root);
    } else if (!questions.checkBackAsked && takeManagerProperties(connection, questions, false)) {
        askCheckBack(connection, questions);
    } else {
        return;
    }
    xcb()->flush(connection);
}

void system::windowCreated(QMainWindow &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    // The native window is made now, unmapped and with its decoration hints, only for a window
    // manager that answers: it answers while the window is filled. Otherwise it is made at show,
    // where the window stands by then; made now and moved later, it would cost Qt round trips to
    // the X server before the first frame.
    const WindowManager &manager = windowManager(connection, window);
    if (!manager.answersRequests)
        return;
    requestFrame(connection, manager, window);
    // Kept to the end: a filter left installed is removed from the event loop as it is destroyed.
    static auto *const placed = new PlacedBeforeFraming;
    placed->watch(xcb_window_t(window.winId()));
}

std::optional<QMargins> system::windowFrame(QMainWindow &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return QMargins();
    const WindowManager &manager = windowManager(connection, window);
    if (!manager.running)
        return QMargins();
    // No window manager has seen a window that is not made yet.
    if (!manager.answersRequests && !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto id = xcb_window_t(window.winId());
    if (const std::optional<QMargins> known = frameExtents(connection, id, manager.extents, window))
        return known;
    // A window manager that frames windows without saying how first (KWin): the frame is known
    // once it has framed the window. The native window's visibility, not the widget's: a window
    // being shown is visible before it is mapped.
    const QWindow *handle = window.windowHandle();
    if (!manager.answersRequests || (handle && handle->isVisible()))
        return std::nullopt;
    if (!window.property(frameRequested).toBool())
        requestFrame(connection, manager, window);
    return askUntil(std::chrono::milliseconds(300),
        [&] { return frameExtents(connection, id, manager.extents, window); });
}

// WM_STATE's first value once the window manager has let go of a window (ICCCM's WithdrawnState),
// where it keeps the property rather than deleting it.
constexpr uint32_t withdrawnState = 0;

// Set on a window hidden for a moment: where it stood, in the root window's pixels.
constexpr char placeBeforeHiding[] = "brindlepadPlaceBeforeHiding";

void system::hideForAMoment(QWidget &window)
{
    // A hidden window's Wayland toplevel is destroyed, and the one made when it is shown again
    // goes wherever the compositor puts a new window, with the alert perhaps elsewhere: there
    // it stays shown, painted while the hand-over waits.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    if (xcb_connection_t *connection = x11Connection()) {
        const WindowManager &manager = windowManager(connection, window);
        xcb_translate_coordinates_reply_t *place = xcb()->translateCoordinatesReply(connection,
            xcb()->translateCoordinates(
                connection, xcb_window_t(window.winId()), manager.root, 0, 0),
            nullptr);
        if (place)
            window.setProperty(placeBeforeHiding, QPoint(place->dst_x, place->dst_y));
        std::free(place);
    }
    window.hide();
}

void system::showAgain(QWidget &window)
{
    if (window.isVisible())
        return; // never hidden (Wayland)
    xcb_connection_t *connection = x11Connection();
    const QVariant place = window.property(placeBeforeHiding);
    window.setProperty(placeBeforeHiding, QVariant());
    if (connection && place.isValid()) {
        const WindowManager &manager = windowManager(connection, window);
        const auto id = xcb_window_t(window.winId());
        // The window manager lets go of a hidden window by taking it out of its frame and
        // removing WM_STATE; shown again before that, the window would still be in the frame
        // being taken down. Once let go, the window stands where the manager left it, which may
        // be where its frame's corner was (mutter), so it is put back where it was first.
        if (manager.running && manager.state != XCB_ATOM_NONE) {
            askUntil(std::chrono::milliseconds(500), [&] {
                const std::vector<uint32_t> state
                    = cardinals(connection, id, manager.state, manager.state);
                return state.empty() || state.front() == withdrawnState;
            });
        }
        const QPoint point = place.toPoint();
        const uint32_t position[] = {uint32_t(point.x()), uint32_t(point.y())};
        xcb()->configureWindow(connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    }
    window.show();
}

} // namespace platform
