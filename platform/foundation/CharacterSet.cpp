// The newline and white-space sets, built once on first use.
#include "CharacterSet.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Finds the members of a character set in UTF-16 text, one code unit at a time through a bitmap
// or, for a set of at most four ranges, in blocks with SSE2. add() keeps the bitmap, the range
// list and the arrays for the block search in step. findMembers() picks the search and reports
// positions in batches; a caller repeats it from `scannedTo` until the text is used up, as
// findFirstMember() does. The two shared sets are built on first use.
void CharacterSet::add(char16_t first, char16_t last)
{
    // The counter is wider than char16_t, so a range ending at 0xFFFF would end the loop instead
    // of wrapping to 0.
    for (unsigned c = first; c <= last; ++c)
        m_bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    m_ranges.emplace_back(first, last);
    m_blockSearch = m_ranges.size() <= simdRanges;
    for (std::size_t r = 0; r < simdRanges; ++r) {
        const auto &[low, high] = m_ranges[std::min(r, m_ranges.size() - 1)];
        m_rangeFirsts[r] = low;
        m_rangeWidths[r] = char16_t(high - low);
    }
}

#if defined(__SSE2__)
namespace {

// Scans whole blocks of 16 code units for members of `Ranges` ranges, while `positions` has room
// for a whole block; advances `i` past the blocks scanned and returns the new count.
template <std::size_t Ranges>
std::size_t scanBlocks(std::u16string_view text, std::size_t &i, const char16_t *firsts,
    const char16_t *widths, std::size_t *positions, std::size_t count, std::size_t capacity)
{
    // A unit is in a range when (c - first) <= (last - first), compared unsigned.
    __m128i first[Ranges], width[Ranges];
    for (std::size_t r = 0; r < Ranges; ++r) {
        first[r] = _mm_set1_epi16(static_cast<short>(firsts[r]));
        width[r] = _mm_set1_epi16(static_cast<short>(widths[r]));
    }
    const __m128i zero = _mm_setzero_si128();
    // For U+000A to U+000D the width is 3: U+000B gives 1, and 1 less 3 saturates to 0, a hit;
    // U+0009 wraps to 0xFFFF and leaves 0xFFFC, a miss.
    const auto membersIn = [&](const char16_t *units) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
        __m128i hits = zero;
        for (std::size_t r = 0; r < Ranges; ++r)
            hits = _mm_or_si128(
                hits, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first[r]), width[r]), zero));
        return hits;
    };
    // One block can yield 16 positions, so it is scanned only while that many places are free.
    for (; i + 16 <= text.size() && count + 16 <= capacity; i += 16) {
        const __m128i hits
            = _mm_packs_epi16(membersIn(text.data() + i), membersIn(text.data() + i + 8));
        // Packing leaves one mask bit for each code unit, and clearing the lowest set bit gives
        // ascending positions: 0x0012 yields i + 1, then i + 4.
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask; mask &= mask - 1)
            positions[count++] = i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return count;
}

} // namespace
#endif

std::size_t CharacterSet::findMembers(std::u16string_view text, std::size_t from,
    std::size_t *positions, std::size_t capacity, std::size_t &scannedTo) const
{
    std::size_t count = 0, i = from;
#if defined(__SSE2__)
    if (m_blockSearch) {
        const char16_t *firsts = m_rangeFirsts.data(), *widths = m_rangeWidths.data();
        switch (m_ranges.size()) {
        case 1:
            count = scanBlocks<1>(text, i, firsts, widths, positions, count, capacity);
            break;
        case 2:
            count = scanBlocks<2>(text, i, firsts, widths, positions, count, capacity);
            break;
        case 3:
            count = scanBlocks<3>(text, i, firsts, widths, positions, count, capacity);
            break;
        default:
            count = scanBlocks<4>(text, i, firsts, widths, positions, count, capacity);
            break;
        }
        if (count + 16 > capacity) { // full: the rest is for the next call
            scannedTo = i;
            return count;
        }
    }
#endif
    // Takes the tail too short for a block, or the whole text when there is no block search.
    for (; i < text.size() && count < capacity; ++i) {
        if (characterIsMember(text[i]))
            positions[count++] = i;
    }
    scannedTo = i;
    return count;
}

std::size_t CharacterSet::findFirstMember(std::u16string_view text, std::size_t from) const
{
    std::size_t positions[16];
    while (from < text.size()) {
        // `from` goes in by value and comes back as `scannedTo`, so a batch without a member moves
        // the search forward.
        if (findMembers(text, from, positions, 16, from) > 0)
            return positions[0];
    }
    return std::u16string_view::npos;
}

const CharacterSet &CharacterSet::newlineCharacterSet()
{
    static const CharacterSet set = [] {
        CharacterSet s;
        s.add(0x000A, 0x000D);
        s.add(0x0085, 0x0085);
        s.add(0x2028, 0x2029);
        return s;
    }();
    return set;
}

const CharacterSet &CharacterSet::whitespaceAndNewlineCharacterSet()
{
    static const CharacterSet set = [] {
        // Starts with three ranges; the eight added here make eleven, too many for the block
        // search.
        CharacterSet s = newlineCharacterSet();
        s.add(0x0009, 0x0009);
        s.add(0x0020, 0x0020);
        s.add(0x00A0, 0x00A0);
        s.add(0x1680, 0x1680);
        s.add(0x2000, 0x200A);
        s.add(0x202F, 0x202F);
        s.add(0x205F, 0x205F);
        s.add(0x3000, 0x3000);
        return s;
    }();
    return set;
}

} // namespace platform
