// How a modal alert is brought up and run until the user dismisses it: the part of an alert that
// differs by system, in Alert<System>.cpp.
#pragma once

class QMessageBox;

namespace platform {

// Shows the box modally and returns once it is dismissed.
void presentModally(QMessageBox &box);

} // namespace platform
