// UTF-8 conversion, splitting, trimming and joining of UTF-16 text.
#include "String.h"

namespace platform {

namespace {

// Converts between UTF-8 and UTF-16 and splits and joins UTF-16 text. Both conversions accept
// malformed input and put U+FFFD in its place, so neither has an error result. Splitting collects
// the views that the enumerating template in the header passes out, so the pieces are valid only
// as long as the text they came from; joining makes a new string.
constexpr char16_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Expects a code point of at most U+10FFFF. Above U+FFFF it writes a surrogate pair: U+1F600 less
// 0x10000 is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
void appendUtf16(String &out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

String stringWithUTF8String(std::string_view utf8)
{
    String out;
    // Enough for any input: no sequence yields more code units than it has bytes, four bytes
    // giving two at most.
    out.reserve(utf8.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Length of the sequence and the range its second byte must fall in (well-formed
        // sequences only: no overlongs, no surrogates, nothing above U+10FFFF).
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        }
        // A stray continuation byte, or one of C0, C1 and F5 to FF, which can start no sequence.
        if (length == 0) {
            out.push_back(replacementCharacter);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4. E2
        // 82 AC starts with 2, then becomes 0x82 and 0x20AC.
        char32_t cp = lead & (0xFF >> (length + 1));
        std::size_t j = i + 1;
        for (; j < i + length; ++j) {
            if (j >= utf8.size())
                break;
            const unsigned char b = byte(j);
            const bool inRange = j == i + 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
            if (!inRange)
                break;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (j == i + length)
            appendUtf16(out, cp);
        else
            out.push_back(replacementCharacter); // the maximal subpart i..j-1
        // The byte that broke the sequence is not consumed, since it may start the next one: E2 82
        // 41 gives U+FFFD and then "A".
        i = j;
    }
    return out;
}

std::string utf8String(StringView text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Pairs are tried first, so the next branch sees only unpaired halves. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200, which is U+1F600.
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
            cp = replacementCharacter;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::vector<StringView> componentsSeparatedByCharactersInSet(
    StringView text, const CharacterSet &separators)
{
    std::vector<StringView> pieces;
    enumerateComponentsSeparatedByCharactersInSet(
        text, separators, [&pieces](StringView piece) { pieces.push_back(piece); });
    return pieces;
}

String componentsJoinedByString(const StringList &list, StringView separator)
{
    String joined;
    // Without this return, size() - 1 below would wrap around for an empty list.
    if (list.empty())
        return joined;
    // The exact length: "ab" and "c" joined by ", " need 3 + 1 * 2 = 5 units.
    joined.reserve(list.totalLength() + (list.size() - 1) * separator.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += list[i];
    }
    return joined;
}

} // namespace platform
