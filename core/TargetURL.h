// The add-request URL that hands a batch of titles to Things.
#pragma once

#include "platform/foundation/String.h"
#include "platform/foundation/URL.h"

namespace core {

// things:///add?titles=<the titles joined by line feeds>&reveal=true, query-encoded. Takes the
// list as it is: no title is dropped or changed and no limit applies here.
platform::URL targetURL(const platform::StringList &titles);

} // namespace core
