// GIO, loaded on first use: the program maps none of it while the window waits for its first key.
#pragma once

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace platform {

// The few GIO and GLib functions the URL hand-over uses, looked up in libgio-2.0.so.0 and the
// libraries it loads. The declarations come from GIO's own headers, so a wrong signature does
// not compile.
struct Gio
{
    // The loaded library, or null when it or one of the functions cannot be found. It is loaded
    // once and stays loaded: GLib's types cannot be unloaded.
    static const Gio *load();

    decltype(&g_app_info_get_default_for_uri_scheme) appInfoGetDefaultForURIScheme;
    decltype(&g_desktop_app_info_get_type) desktopAppInfoGetType;
    decltype(&g_desktop_app_info_get_filename) desktopAppInfoGetFilename;
    decltype(&g_desktop_app_info_get_string) desktopAppInfoGetString;
    decltype(&g_desktop_app_info_get_locale_string) desktopAppInfoGetLocaleString;
    decltype(&g_desktop_app_info_get_boolean) desktopAppInfoGetBoolean;
    decltype(&g_type_check_instance_is_a) typeCheckInstanceIsA;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_shell_parse_argv) shellParseArgv;
    decltype(&g_find_program_in_path) findProgramInPath;
    decltype(&g_strfreev) strfreev;
    decltype(&g_free) free;
    decltype(&g_error_free) errorFree;
};

} // namespace platform
