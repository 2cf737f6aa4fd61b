// The command line that starts a URL's handler, read from its desktop entry as GIO reads it.
#pragma once

#include "Gio.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct HandlerCommand
{
    std::vector<std::string> arguments; // the program first, as the Exec key names it
    std::string workingDirectory; // the Path key; empty for the program's own
    std::string desktopFile; // the entry's file, for GIO_LAUNCHED_DESKTOP_FILE
};

// The command that hands `url` to `handler`, or none when the entry cannot be given the URL:
// no Exec line, one that does not parse, no %u or %U to carry the URL (GIO would start such
// a program without it), or Terminal=true with no terminal to run it in.
std::optional<HandlerCommand> handlerCommand(
    const Gio &gio, GDesktopAppInfo *handler, const std::string &url);

} // namespace platform
