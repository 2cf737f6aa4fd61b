// A fixed pseudo-random mix of task lines.
#include "ListText.h"

#include <cstdint>

namespace {

const char16_t *const words[] = {
    u"buy",
    u"milk",
    u"call",
    u"Anna",
    u"about",
    u"the",
    u"caf\u00E9",
    u"cr\u00E8me",
    u"br\u00FBl\u00E9e",
    u"book",
    u"train",
    u"tickets",
    u"for",
    u"Friday",
    u"na\u00EFve",
    u"r\u00E9sum\u00E9",
    u"\U0001F389",
    u"party",
    u"\u2615",
    u"renew",
    u"passport",
    u"50%",
    u"&",
    u"plan",
    u"Z\u00FCrich",
    u"trip",
    u"\u65E5\u672C",
    u"review",
    u"pull",
    u"request",
    u"#42",
    u"water",
    u"plants",
};

} // namespace

// The seed is fixed and unsigned arithmetic wraps the same way everywhere, so a size gives the
// same text on each call.
platform::String makeListText(std::size_t bytes)
{
    platform::String text;
    text.reserve(bytes / 2 + 64);
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps, the lowest simply
        // alternating, so they are dropped before the remainders are taken.
        return state >> 8;
    };
    while (text.size() * 2 < bytes) {
        const unsigned shape = next() % 16;
        if (shape == 0) { // a blank line, or one of white space only
            text += next() % 2 ? u"" : u"  \t";
        } else {
            // Shapes 1 to 3 are indented, and 1 and 2 also get trailing white space; 4 to 15 have
            // neither.
            if (shape < 4)
                text += u"  ";
            const unsigned count = 2 + next() % 6;
            for (unsigned i = 0; i < count; ++i) {
                if (i > 0)
                    text += u' ';
                text += words[next() % std::size(words)];
            }
            if (shape < 3)
                text += u" \t";
        }
        text += next() % 3 == 0 ? u"\r\n" : u"\n";
    }
    // The last line usually overshoots, so it is cut, perhaps mid-word: 1,024 bytes give exactly
    // 512 code units.
    text.resize(bytes / 2);
    return text;
}
