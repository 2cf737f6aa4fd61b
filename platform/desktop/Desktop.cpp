// The installed desktop.
#include "Desktop.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {
// Keeps the process-wide desktop pointer, which it does not own; setCurrent() must install one
// before current() is called, or current() aborts.
Desktop *installed = nullptr;
}

Desktop &Desktop::current()
{
    if (!installed) {
        std::fputs("brindlepad: no desktop services installed\n", stderr);
        std::abort();
    }
    return *installed;
}

Desktop *Desktop::setCurrent(Desktop *desktop)
{
    return std::exchange(installed, desktop);
}

} // namespace platform
