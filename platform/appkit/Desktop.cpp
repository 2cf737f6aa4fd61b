// The installed desktop.
#include "Desktop.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Not owned: setCurrent() only stores the pointer, so the desktop has to outlive every later use
// through current().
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

void Desktop::setCurrent(Desktop *desktop)
{
    installed = desktop;
}

} // namespace platform
