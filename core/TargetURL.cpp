// Building the add-request URL.
#include "TargetURL.h"

#include "platform/foundation/URLComponents.h"

namespace core {

using namespace platform;

URL targetURL(const StringList &titles)
{
    // The base text is fixed and valid, so parsing it cannot fail.
    URLComponents components = *URLComponents::componentsWithString("things:///add");
    const String joined = componentsJoinedByString(titles, u"\n");
    components.setQueryItems({
        QueryItem::queryItemWithName(u"titles", joined),
        QueryItem::queryItemWithName(u"reveal", u"true"),
    });
    return components.url();
}

} // namespace core
