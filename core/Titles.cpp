// Title extraction.
#include "Titles.h"

#include "platform/foundation/CharacterSet.h"

namespace core {

using namespace platform;

StringList titles(StringView text)
{
    StringList result;
    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    for (StringView piece :
        componentsSeparatedByCharactersInSet(text, CharacterSet::newlineCharacterSet())) {
        const StringView title = stringByTrimmingCharactersInSet(piece, trimSet);
        if (!title.empty())
            result.emplace_back(title);
    }
    return result;
}

} // namespace core
