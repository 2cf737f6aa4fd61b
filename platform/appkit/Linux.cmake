# Freedesktop systems: menus in each window with mnemonics and F10, Ctrl+Tab out of text views,
# a layout that grows with the interface font, URLs handed over through GIO.
target_sources(appkit PRIVATE
    ActivationLinux.cpp
    AlertLinux.cpp
    FocusKeysLinux.cpp
    MenuBarKeysLinux.cpp
    MenuBarPlacementLinux.cpp
    PointScaleLinux.cpp
    WindowCenteringLinux.cpp
    WorkspaceLinux.cpp
)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(appkit PRIVATE PkgConfig::GIO)
