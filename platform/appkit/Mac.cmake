# macOS: one global menu bar without mnemonics, Control-Tab out of text views, points as
# points, URLs handed to the system workspace.
target_sources(appkit PRIVATE
    ActivationMac.cpp
    AlertMac.cpp
    FocusKeysMac.cpp
    MenuBarKeysMac.cpp
    MenuBarPlacementMac.cpp
    PointScaleMac.cpp
    WindowCenteringMac.cpp
    WorkspaceMac.cpp
)
