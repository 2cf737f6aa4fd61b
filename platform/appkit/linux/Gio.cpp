// Loads GIO with dlopen on first use (a list typed, or a URL handed over), not at start.
#include "Gio.h"

#include "Resolve.h"

#include <dlfcn.h>
#include <memory>

namespace platform {

namespace {

std::unique_ptr<Gio> loadGio()
{
    // Searched through the library and everything it loads: the GLib and GObject functions
    // come from libglib and libgobject, which GIO brings in.
    void *library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto gio = std::make_unique<Gio>();
    const bool complete = resolve(library, "g_app_info_get_default_for_uri_scheme",
                              gio->appInfoGetDefaultForURIScheme)
        && resolve(library, "g_desktop_app_info_get_type", gio->desktopAppInfoGetType)
        && resolve(library, "g_desktop_app_info_get_filename", gio->desktopAppInfoGetFilename)
        && resolve(library, "g_desktop_app_info_get_string", gio->desktopAppInfoGetString)
        && resolve(
            library, "g_desktop_app_info_get_locale_string", gio->desktopAppInfoGetLocaleString)
        && resolve(library, "g_desktop_app_info_get_boolean", gio->desktopAppInfoGetBoolean)
        && resolve(library, "g_type_check_instance_is_a", gio->typeCheckInstanceIsA)
        && resolve(library, "g_object_unref", gio->objectUnref)
        && resolve(library, "g_shell_parse_argv", gio->shellParseArgv)
        && resolve(library, "g_find_program_in_path", gio->findProgramInPath)
        && resolve(library, "g_strfreev", gio->strfreev) && resolve(library, "g_free", gio->free)
        && resolve(library, "g_error_free", gio->errorFree);
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    return gio;
}

} // namespace

const Gio *Gio::load()
{
    // Never freed: a thread that readies a hand-over may still use it while the program ends.
    static const Gio *const gio = loadGio().release();
    return gio;
}

} // namespace platform
