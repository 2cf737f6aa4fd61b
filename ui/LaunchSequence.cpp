// The launch sequence: menus and window, built once the application has finished launching.
#include "app/Controller.h"

void Controller::applicationDidFinishLaunching(const platform::Notification &) { }
