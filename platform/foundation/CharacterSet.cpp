// The newline and white-space sets, built once on first use.
#include "CharacterSet.h"

namespace platform {

void CharacterSet::add(char16_t first, char16_t last)
{
    for (unsigned c = first; c <= last; ++c)
        m_bits[c >> 6] |= std::uint64_t{1} << (c & 63);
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
