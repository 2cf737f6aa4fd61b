// Title extraction.
#include "Titles.h"

#include "platform/foundation/CharacterSet.h"

namespace core {

using namespace platform;

StringList titles(StringView text)
{
    // The list takes one copy of the text and keeps its titles as pieces of that copy.
    StringList result(text);
    // Room for lines of 16 code units or more, so that a typical list is never moved.
    result.reserve(text.size() / 16);
    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    enumerateComponentsSeparatedByCharactersInSet(
        text, CharacterSet::newlineCharacterSet(), [&](StringView piece) {
            const StringView title = stringByTrimmingCharactersInSet(piece, trimSet);
            if (!title.empty())
                result.appendPiece(std::size_t(title.data() - text.data()), title.size());
        });
    return result;
}

} // namespace core
