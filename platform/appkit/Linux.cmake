# Freedesktop systems: menus in each window, URLs handed to the scheme's handler found through GIO,
# the window manager asked over XCB for the frame it draws.
target_sources(appkit PRIVATE
    ActivationLinux.cpp
    AlertLinux.cpp
    GioLinux.cpp GioLinux.h
    HandlerCommandLinux.cpp HandlerCommandLinux.h
    MenuBarPlacementLinux.cpp
    PlatformPluginPackageLinux.cpp
    WindowCenteringLinux.cpp
    WorkspaceLinux.cpp
)
# GIO is loaded with dlopen at the first hand-over, not linked: its headers only, for the
# declarations of the functions looked up.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED gio-unix-2.0)
target_include_directories(appkit SYSTEM PRIVATE ${GIO_INCLUDE_DIRS})
target_link_libraries(appkit PRIVATE ${CMAKE_DL_LIBS})
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(appkit PRIVATE PkgConfig::XCB)
