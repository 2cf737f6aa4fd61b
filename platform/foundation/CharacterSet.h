// The two sets of characters that take text apart into lines and trim those lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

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

    // The position of the first member at or after `from`, or npos.
    std::size_t findFirstMember(std::u16string_view text, std::size_t from = 0) const;

    // Finds members from `from` on and writes their positions, in order, to `positions`, which
    // has room for `capacity` (at least 16). Returns how many it wrote; every member before
    // `scannedTo` has then been reported. Text is split at every line break, so this is the hot
    // loop of title extraction: a set of a few ranges is searched 16 code units at a time.
    std::size_t findMembers(std::u16string_view text, std::size_t from, std::size_t *positions,
        std::size_t capacity, std::size_t &scannedTo) const;

private:
    CharacterSet() = default;
    void add(char16_t first, char16_t last);

    static constexpr std::size_t simdRanges = 4;

    std::array<std::uint64_t, 1024> m_bits{};
    std::vector<std::pair<char16_t, char16_t>> m_ranges; // the members, as inclusive ranges
    // Up to four ranges, the last repeated to fill the four; the search tests 16 code units at a
    // time against them only when they are every range of the set.
    std::array<char16_t, simdRanges> m_rangeFirsts{};
    std::array<char16_t, simdRanges> m_rangeWidths{};
    bool m_blockSearch = false;
};

} // namespace platform
