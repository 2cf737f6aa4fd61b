// The root of the objects that send actions and notifications, and the notification itself.
#pragma once

namespace platform {

// Anything that can be the sender of an action. Receivers take a sender and never consult it.
class Object
{
public:
    virtual ~Object() = default;
};

struct Notification
{
    const Object *object = nullptr;
};

} // namespace platform
