// Text as the program handles it: sequences of UTF-16 code units, compared code unit for
// code unit, and the few operations on them that the task list needs.
#pragma once

#include "CharacterSet.h"
#include "StringList.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

using String = std::u16string;
using StringView = std::u16string_view;

// Decodes UTF-8; every ill-formed sequence becomes U+FFFD, one for each maximal ill-formed
// subpart, so no input is ever rejected.
String stringWithUTF8String(std::string_view utf8);

// Encodes as UTF-8; an unpaired surrogate becomes U+FFFD (EF BF BD), so the result is always
// well-formed UTF-8.
std::string utf8String(StringView text);

// The stretches between members of the set, in order: n members give n + 1 pieces, the empty
// ones included. The pieces point into the text.
std::vector<StringView> componentsSeparatedByCharactersInSet(
    StringView text, const CharacterSet &separators);

// Calls `visit` with each of those pieces in turn, without building the list.
template <typename Visit>
void enumerateComponentsSeparatedByCharactersInSet(
    StringView text, const CharacterSet &separators, Visit &&visit)
{
    std::size_t positions[256];
    std::size_t start = 0, scanned = 0;
    do {
        const std::size_t found = separators.findMembers(text, scanned, positions, 256, scanned);
        for (std::size_t i = 0; i < found; ++i) {
            visit(text.substr(start, positions[i] - start));
            start = positions[i] + 1;
        }
    } while (scanned < text.size());
    visit(text.substr(start));
}

// The text less every member of the set at its start and at its end.
inline StringView stringByTrimmingCharactersInSet(StringView text, const CharacterSet &set)
{
    std::size_t first = 0, last = text.size();
    while (first < last && set.characterIsMember(text[first]))
        ++first;
    while (last > first && set.characterIsMember(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The elements with the separator between neighbours only.
String componentsJoinedByString(const StringList &list, StringView separator);

} // namespace platform
