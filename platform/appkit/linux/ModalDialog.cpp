// Qt's alerts marked modal through mutter's gtk_shell1, as GTK marks its dialogs: Qt 6.4 gives a
// dialog only xdg_toplevel's parent. The Wayland client's functions are looked up in the library
// Qt's plugin loaded, not linked, so that the program does not load it on X11.
#include "ModalDialog.h"

#include "Resolve.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>
#include <dlfcn.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

namespace platform {

namespace {

// The two interfaces at version 1, their messages in the protocol's order (a request's opcode is
// its place): get_gtk_surface, set_startup_id and system_bell; set_dbus_properties, set_modal,
// unset_modal and present; and the events capabilities and configure.
const wl_interface *noTypes[6] = {};
const wl_message gtkSurfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", noTypes},
    {"set_modal", "", noTypes},
    {"unset_modal", "", noTypes},
    {"present", "u", noTypes},
};
const wl_message gtkSurfaceEvents[] = {{"configure", "a", noTypes}};
const wl_interface gtkSurfaceInterface
    = {"gtk_surface1", 1, 4, gtkSurfaceRequests, 1, gtkSurfaceEvents};
constexpr uint32_t gtkSurfaceSetModal = 1;

// Filled in with wl_surface_interface once the library is found.
const wl_interface *getGtkSurfaceTypes[] = {&gtkSurfaceInterface, nullptr};
const wl_interface *systemBellTypes[] = {&gtkSurfaceInterface};
const wl_message gtkShellRequests[] = {
    {"get_gtk_surface", "no", getGtkSurfaceTypes},
    {"set_startup_id", "?s", noTypes},
    {"system_bell", "?o", systemBellTypes},
};
const wl_message gtkShellEvents[] = {{"capabilities", "u", noTypes}};
const wl_interface gtkShellInterface = {"gtk_shell1", 1, 3, gtkShellRequests, 1, gtkShellEvents};
constexpr uint32_t gtkShellGetGtkSurface = 0;

struct WaylandClient
{
    decltype(&wl_display_create_queue) createQueue;
    decltype(&wl_proxy_create_wrapper) createWrapper;
    decltype(&wl_proxy_wrapper_destroy) destroyWrapper;
    decltype(&wl_proxy_set_queue) setQueue;
    decltype(&wl_proxy_marshal_flags) marshalFlags;
    decltype(&wl_proxy_add_listener) addListener;
    decltype(&wl_proxy_get_version) version;
    decltype(&wl_proxy_destroy) destroy;
    decltype(&wl_display_roundtrip_queue) roundtripQueue;
    decltype(&wl_display_flush) flush;
    const wl_interface *registryInterface;
    const wl_interface *surfaceInterface;
};

// The client library Qt's Wayland plugin uses, never loaded here; null where it is not loaded.
const WaylandClient *waylandClient()
{
    static const WaylandClient *const client = []() -> const WaylandClient * {
        void *library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        static WaylandClient found;
        if (!library || !resolve(library, "wl_display_create_queue", found.createQueue)
            || !resolve(library, "wl_proxy_create_wrapper", found.createWrapper)
            || !resolve(library, "wl_proxy_wrapper_destroy", found.destroyWrapper)
            || !resolve(library, "wl_proxy_set_queue", found.setQueue)
            || !resolve(library, "wl_proxy_marshal_flags", found.marshalFlags)
            || !resolve(library, "wl_proxy_add_listener", found.addListener)
            || !resolve(library, "wl_proxy_get_version", found.version)
            || !resolve(library, "wl_proxy_destroy", found.destroy)
            || !resolve(library, "wl_display_roundtrip_queue", found.roundtripQueue)
            || !resolve(library, "wl_display_flush", found.flush)
            || !resolve(library, "wl_registry_interface", found.registryInterface)
            || !resolve(library, "wl_surface_interface", found.surfaceInterface))
            return nullptr;
        getGtkSurfaceTypes[1] = found.surfaceInterface;
        return &found;
    }();
    return client;
}

// mutter's gtk_shell1, bound on an event queue of its own that is never dispatched again (its
// events are not needed), so that Qt's dispatching never meets it; null where the compositor
// has none.
wl_proxy *bindGtkShell(const WaylandClient &client, wl_display *display)
{
    wl_event_queue *queue = client.createQueue(display);
    auto *wrapper = static_cast<wl_proxy *>(client.createWrapper(display));
    if (!queue || !wrapper)
        return nullptr;
    client.setQueue(wrapper, queue);
    wl_proxy *registry = client.marshalFlags(wrapper, WL_DISPLAY_GET_REGISTRY,
        client.registryInterface, client.version(wrapper), 0, nullptr);
    client.destroyWrapper(wrapper);
    if (!registry)
        return nullptr;
    struct Search
    {
        const WaylandClient &client;
        wl_proxy *registry;
        wl_proxy *shell = nullptr;
    } search{client, registry};
    static const wl_registry_listener listener = {
        [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t) {
            auto *search = static_cast<Search *>(data);
            if (std::strcmp(interface, gtkShellInterface.name) != 0 || search->shell)
                return;
            search->shell = search->client.marshalFlags(search->registry, WL_REGISTRY_BIND,
                &gtkShellInterface, 1, 0, name, gtkShellInterface.name, 1u, nullptr);
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    client.addListener(registry,
        reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener *>(&listener)), &search);
    client.roundtripQueue(display, queue);
    client.destroy(registry);
    return search.shell;
}

} // namespace

void markModalDialog(QWidget &dialog)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    const WaylandClient *client = waylandClient();
    QWindow *window = dialog.windowHandle();
    if (!native || !client || !window)
        return;
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_proxy *>(native->nativeResourceForWindow("surface", window));
    static wl_proxy *const shell = display ? bindGtkShell(*client, display) : nullptr;
    if (!shell || !surface)
        return;
    wl_proxy *gtkSurface = client->marshalFlags(
        shell, gtkShellGetGtkSurface, &gtkSurfaceInterface, 1, 0, nullptr, surface);
    if (!gtkSurface)
        return;
    client->marshalFlags(gtkSurface, gtkSurfaceSetModal, nullptr, 1, 0);
    client->flush(display);
    // gtk_surface1 has no destructor at version 1: the compositor drops it with the surface.
    client->destroy(gtkSurface);
}

} // namespace platform
