# Freedesktop systems: menus in each window, URLs handed over through GIO, the window
# manager asked over XCB for the frame it draws.
target_sources(appkit PRIVATE
    ActivationLinux.cpp
    AlertLinux.cpp
    MenuBarPlacementLinux.cpp
    PlatformPluginPackageLinux.cpp
    WindowCenteringLinux.cpp
    WorkspaceLinux.cpp
)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(appkit PRIVATE PkgConfig::GIO)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(appkit PRIVATE PkgConfig::XCB)
