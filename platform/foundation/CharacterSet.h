// The two sets of characters that take text apart into lines and trim those lines.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// A set of BMP code units. Every member of the sets below is a single UTF-16 code unit, so a
// surrogate half is never a member and a surrogate pair is never split or trimmed apart.
class CharacterSet
{
public:
    // U+000A to U+000D, U+0085, U+2028, U+2029.
    static const CharacterSet &newlineCharacterSet();
    // The newline set, U+0009, and Unicode 15.1's general category Zs: U+0020, U+00A0,
    // U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000. U+180E left Zs in Unicode 6.3;
    // U+200B and U+FEFF are format characters; none of the three is a member.
    static const CharacterSet &whitespaceAndNewlineCharacterSet();

    bool characterIsMember(char16_t c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }

private:
    CharacterSet() = default;
    void add(char16_t first, char16_t last);

    std::array<std::uint64_t, 1024> m_bits{};
};

} // namespace platform
