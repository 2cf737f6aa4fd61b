# Freedesktop systems: menus in each window, URLs handed over through GIO.
target_sources(appkit PRIVATE
    ActivationLinux.cpp
    AlertLinux.cpp
    MenuBarPlacementLinux.cpp
    WindowCenteringLinux.cpp
    WorkspaceLinux.cpp
)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(appkit PRIVATE PkgConfig::GIO)
