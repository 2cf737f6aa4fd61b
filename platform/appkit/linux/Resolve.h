// Looks up a library's functions and data by name, for the libraries the program uses without
// linking them (GIO, and the XCB and Wayland client libraries that Qt's plugins load).
#pragma once

#include <dlfcn.h>

namespace platform {

// Sets `symbol` to the library's symbol of that name; false where it has none.
template <typename Symbol> bool resolve(void *library, const char *name, Symbol &symbol)
{
    symbol = reinterpret_cast<Symbol>(dlsym(library, name));
    return symbol != nullptr;
}

} // namespace platform
