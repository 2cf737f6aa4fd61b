// The desktop services a controller uses: the alert sound, modal alerts, handing a URL to the
// application that opens its scheme, and ending the program. One implementation runs on the real
// desktop; tests install a recording one.
#pragma once

#include "platform/foundation/String.h"
#include "platform/foundation/URL.h"

namespace platform {

// A modal alert with a message and an informative text and the platform's default button.
struct Alert
{
    String messageText;
    String informativeText;
    friend bool operator==(const Alert &, const Alert &) = default;
};

class Desktop
{
public:
    virtual ~Desktop() = default;

    // The system's alert sound; no dialog.
    virtual void beep() = 0;
    // Shows the alert and returns once the user has dismissed it.
    virtual void runModal(const Alert &alert) = 0;
    // Whether the URL was handed to the application that opens its scheme.
    virtual bool openURL(const URL &url) = 0;
    // Readies the hand-over of URLs like this one, which is likely to come soon, so that it then
    // takes less time; nothing is handed over. Nothing to do by default.
    virtual void prepareToOpenURL(const URL &) { }
    // Ends the application; the caller does nothing after it but return.
    virtual void terminate() = 0;

    static Desktop &current();
    // Not owned; stays installed until replaced. Answers the one it replaced, or null.
    static Desktop *setCurrent(Desktop *desktop);
};

} // namespace platform
