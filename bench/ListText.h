// Realistic lists for the benchmarks: words with accents and emoji, CRLF and LF line ends, blank
// lines and white space around the tasks.
#pragma once

#include "platform/foundation/String.h"

#include <cstddef>

// A list of about `bytes` bytes of UTF-16, the same for the same size.
platform::String makeListText(std::size_t bytes);
