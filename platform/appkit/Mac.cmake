# macOS: one global menu bar, URLs handed to the system workspace.
target_sources(appkit PRIVATE MenuBarPlacementMac.cpp WorkspaceMac.cpp)
