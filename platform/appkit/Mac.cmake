# macOS: one global menu bar, URLs handed to the system workspace, and AppKit's own centring and
# activation. The few AppKit calls are Objective-C++ (the language is enabled at the top level).
target_sources(appkit PRIVATE
    ActivationMac.mm
    AlertMac.cpp
    MenuBarPlacementMac.cpp
    PlatformPluginPackageMac.cpp
    WindowCenteringMac.mm
    WorkspaceMac.mm
)
target_link_libraries(appkit PRIVATE "-framework AppKit")
