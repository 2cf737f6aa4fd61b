# macOS: one global menu bar, URLs handed to the system workspace.
target_sources(appkit PRIVATE
    ActivationMac.cpp
    AlertMac.cpp
    MenuBarPlacementMac.cpp
    PlatformPluginPackageMac.cpp
    WindowCenteringMac.cpp
    WorkspaceMac.cpp
)
