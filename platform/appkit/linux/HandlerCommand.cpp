// Builds a handler's arguments the way GIO does, except that the Exec line is split into
// arguments before any field code is replaced, so no character of the URL is ever read as quoting.
#include "HandlerCommand.h"

#include <cstring>
#include <memory>

namespace platform {

namespace {

// A string that GLib allocated, copied into a std::string and freed; empty for null.
std::string take(const Gio &gio, char *text)
{
    std::string result = text ? text : "";
    gio.free(text);
    return result;
}

// GIO's search for a terminal when an entry asks for one, in GIO's order, with the option
// each one takes before the command it runs.
std::optional<std::vector<std::string>> terminalPrefix(const Gio &gio)
{
    static const std::pair<const char *, const char *> terminals[] = {
        {"gnome-terminal", "--"},
        {"mate-terminal", "-x"},
        {"xfce4-terminal", "-x"},
        {"tilix", "-e"},
        {"konsole", "-e"},
        {"nxterm", "-e"},
        {"color-xterm", "-e"},
        {"rxvt", "-e"},
        {"dtterm", "-e"},
        {"xterm", "-e"},
    };
    for (const auto &[name, option] : terminals) {
        const std::string path = take(gio, gio.findProgramInPath(name));
        if (!path.empty())
            return std::vector<std::string>{path, option};
    }
    return std::nullopt;
}

// The Icon key as GIO keeps it: a themed icon's name loses a stray image extension.
std::string iconName(const Gio &gio, GDesktopAppInfo *handler)
{
    std::string icon = take(gio, gio.desktopAppInfoGetLocaleString(handler, "Icon"));
    if (!icon.empty() && icon.front() != '/') {
        const auto dot = icon.rfind('.');
        if (dot != std::string::npos) {
            const std::string extension = icon.substr(dot);
            if (extension == ".png" || extension == ".xpm" || extension == ".svg")
                icon.erase(dot);
        }
    }
    return icon;
}

} // namespace

std::optional<HandlerCommand> handlerCommand(
    const Gio &gio, GDesktopAppInfo *handler, const std::string &url)
{
    const std::string exec = take(gio, gio.desktopAppInfoGetString(handler, "Exec"));
    if (exec.empty())
        return std::nullopt;
    char **parsed = nullptr;
    if (!gio.shellParseArgv(exec.c_str(), nullptr, &parsed, nullptr))
        return std::nullopt;
    std::vector<std::string> words;
    for (char **word = parsed; *word; ++word)
        words.emplace_back(*word);
    gio.strfreev(parsed);

    const char *filename = gio.desktopAppInfoGetFilename(handler);
    const std::string desktopFile = filename ? filename : "";
    const std::string name = take(gio, gio.desktopAppInfoGetLocaleString(handler, "Name"));
    const std::string icon = iconName(gio, handler);

    // GIO hands the one URL to the first field code that takes a URL or file; a file code
    // (%f, %F, and the deprecated %d, %D, %n, %N) gets nothing for a URL that is not a local
    // file, so the program would start without it.
    bool urlConsumed = false, urlPlaced = false;
    HandlerCommand command;
    for (const std::string &word : words) {
        if (word == "%i") {
            // Stands alone by rule, and becomes two arguments.
            if (!icon.empty())
                command.arguments.insert(command.arguments.end(), {"--icon", icon});
            continue;
        }
        std::string argument;
        bool onlyFieldCodes = true;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                argument += word[i];
                onlyFieldCodes = false;
                continue;
            }
            switch (word[++i]) {
            case 'u':
            case 'U':
                if (!urlConsumed) {
                    argument += url;
                    urlConsumed = urlPlaced = true;
                }
                break;
            case 'f':
            case 'F':
            case 'd':
            case 'D':
            case 'n':
            case 'N':
                urlConsumed = true;
                break;
            case 'c':
                argument += name;
                break;
            case 'k':
                argument += desktopFile;
                break;
            case '%':
                argument += '%';
                onlyFieldCodes = false;
                break;
            default:
                // %i within a word, the deprecated %v and %m, and unknown codes: nothing,
                // as in GIO.
                break;
            }
        }
        // A word of field codes that all came to nothing leaves no argument behind, as it
        // leaves nothing for GIO's shell-style parsing to find.
        if (!(onlyFieldCodes && argument.empty()))
            command.arguments.push_back(std::move(argument));
    }
    // No code took the URL: GIO appends %f, which drops it.
    if (!urlPlaced || command.arguments.empty())
        return std::nullopt;

    if (gio.desktopAppInfoGetBoolean(handler, "Terminal")) {
        const auto terminal = terminalPrefix(gio);
        if (!terminal)
            return std::nullopt;
        command.arguments.insert(command.arguments.begin(), terminal->begin(), terminal->end());
    }
    command.workingDirectory = take(gio, gio.desktopAppInfoGetString(handler, "Path"));
    command.desktopFile = desktopFile;
    return command;
}

} // namespace platform
