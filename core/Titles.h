// Free text, one task per line, to the list of titles that a batch is made of.
#pragma once

#include "platform/foundation/String.h"

namespace core {

// Every line of the text that holds more than white space, trimmed at both ends, in order.
// Lines end at each newline character on its own (CR LF is two line ends); repeats stay.
platform::StringList titles(platform::StringView text);

} // namespace core
