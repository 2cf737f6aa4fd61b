# macOS: one global menu bar without mnemonics, Control-Tab out of text views, points as points,
# URLs handed to the system workspace, and AppKit's own centring and activation. The few AppKit
# calls are Objective-C++ (the language is enabled at the top level).
target_sources(appkit PRIVATE
    ActivationMac.mm
    AlertMac.cpp
    FocusKeysMac.cpp
    MenuBarKeysMac.cpp
    MenuBarPlacementMac.cpp
    PlatformPluginPackageMac.cpp
    PointScaleMac.cpp
    WindowCenteringMac.mm
    WorkspaceMac.mm
)
target_link_libraries(appkit PRIVATE "-framework AppKit")
