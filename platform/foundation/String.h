// Text as the program handles it: sequences of UTF-16 code units, compared code unit for
// code unit, and the few operations on them that the task list needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CharacterSet;

using String = std::u16string;
using StringView = std::u16string_view;
using StringList = std::vector<String>;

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

// The text less every member of the set at its start and at its end.
StringView stringByTrimmingCharactersInSet(StringView text, const CharacterSet &set);

// The elements with the separator between neighbours only.
String componentsJoinedByString(const StringList &list, StringView separator);

} // namespace platform
