// The desktop services of the system the program runs on.
#pragma once

#include "platform/desktop/Desktop.h"

namespace platform {

class NativeDesktop : public Desktop
{
public:
    void beep() override;
    void runModal(const Alert &alert) override;
    bool openURL(const URL &url) override;
    void prepareToOpenURL(const URL &url) override;
    void terminate() override;
};

} // namespace platform
