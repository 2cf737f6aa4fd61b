// A composed URL: its RFC 3986 text, always ASCII.
#pragma once

#include <string>
#include <utility>

namespace platform {

class URL
{
public:
    explicit URL(std::string text)
        : m_text(std::move(text))
    { }

    const std::string &absoluteString() const { return m_text; }

    friend bool operator==(const URL &, const URL &) = default;

private:
    std::string m_text;
};

} // namespace platform
