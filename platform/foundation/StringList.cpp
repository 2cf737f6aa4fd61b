// The packed string list.
#include "StringList.h"

#include "String.h"

namespace platform {

// Builds, compares and prints a list whose strings are spans of one shared buffer. Text and spans
// grow together in push_back(), while the constructor from a source fills only the text.
StringList::StringList(std::initializer_list<std::u16string_view> strings)
{
    reserve(strings.size());
    for (std::u16string_view s : strings)
        push_back(s);
}

StringList::StringList(std::u16string_view source)
    : m_text(source)
{ }

void StringList::push_back(std::u16string_view string)
{
    // Taken before the append, while the old end is still the new string's start.
    const std::size_t start = m_text.size();
    m_text.append(string);
    appendPiece(start, string.size());
}

bool operator==(const StringList &a, const StringList &b)
{
    if (a.size() != b.size() || a.totalLength() != b.totalLength())
        return false;
    // Compares element by element, because equal lists may hold different buffers, and {"ab", "c"}
    // and {"a", "bc"} have equal totals.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

std::ostream &operator<<(std::ostream &out, const StringList &list)
{
    out << '{';
    const char *separator = "";
    for (std::u16string_view s : list) {
        out << separator << '"' << utf8String(s) << '"';
        separator = ", ";
    }
    return out << '}';
}

} // namespace platform
