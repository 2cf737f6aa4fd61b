# Freedesktop systems: menus in each window, URLs handed over through GIO.
target_sources(appkit PRIVATE MenuBarPlacementLinux.cpp WorkspaceLinux.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(appkit PRIVATE PkgConfig::GIO)
