// An action named by its selector, as menus and the responder chain pass it around.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct Selector
{
    std::string name; // "undo:", "terminate:", ...
    friend bool operator==(const Selector &, const Selector &) = default;
};

inline Selector selectorFromString(std::string_view name)
{
    return Selector{std::string(name)};
}

} // namespace platform
