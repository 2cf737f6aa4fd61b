// The recorder's desktop entry and the mimeapps.list default that selects it.
#include "SchemeHandler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

SchemeHandler::SchemeHandler()
{
    // mkdtemp writes the unique name over the Xs in place, so it needs this writable string and
    // not a temporary.
    std::string pattern = (fs::temp_directory_path() / "brindlepad-test-XXXXXX").string();
    m_folder = mkdtemp(pattern.data());
    // The folders exist before any program starts, so that GIO watches them.
    for (const char *sub : {"data/applications", "config", "home", "runtime"})
        fs::create_directories(fs::path(m_folder) / sub);
    // A runtime directory is expected to be open to its owner alone, whatever the umask gave it.
    fs::permissions(
        fs::path(m_folder) / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

SchemeHandler::~SchemeHandler()
{
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

std::vector<std::string> SchemeHandler::environment() const
{
    // The search lists name the same private folders as the home entries, so handlers installed on
    // the machine are not found through them.
    return {
        "XDG_DATA_HOME=" + m_folder + "/data",
        "XDG_DATA_DIRS=" + m_folder + "/data",
        "XDG_CONFIG_HOME=" + m_folder + "/config",
        "XDG_CONFIG_DIRS=" + m_folder + "/config",
        "XDG_RUNTIME_DIR=" + m_folder + "/runtime",
        "HOME=" + m_folder + "/home",
        "BROWSER=false",
    };
}

void SchemeHandler::applyToThisProcess() const
{
    for (const std::string &entry : environment()) {
        const auto equals = entry.find('=');
        // Split at the first equals sign, so a value may contain more of them; the final 1
        // replaces a variable that is already set.
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

void SchemeHandler::registerHandler() const
{
    // The script gets two arguments: the file that receivedURLs() reads, and the URL the launcher
    // puts in place of %u.
    registerEntry("Exec=" RECORD_URL_SCRIPT " " + m_folder + "/urls %u\n");
}

// `keys` must end with a newline, or MimeType would run on into its last line. A second call
// overwrites both files, so the latest entry wins.
void SchemeHandler::registerEntry(const std::string &keys) const
{
    std::ofstream(m_folder + "/data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\n"
        << keys << "MimeType=x-scheme-handler/things;\nNoDisplay=true\n";
    std::ofstream(m_folder + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/things=recorder.desktop\n";
}

// Returns early once `count` URLs are there, and may return more. At the deadline it returns what
// it has, perhaps nothing.
std::vector<std::string> SchemeHandler::receivedURLs(
    std::size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> urls;
    while (true) {
        // Each pass rereads the whole file, so the list starts afresh or earlier URLs would
        // repeat. A file not yet created reads as empty.
        urls.clear();
        std::ifstream file(m_folder + "/urls");
        std::stringstream text;
        text << file.rdbuf();
        const std::string all = text.str();
        std::size_t start = 0, end;
        // Only whole lines: the recorder may be half-way through writing.
        while ((end = all.find('\n', start)) != std::string::npos) {
            urls.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        if (urls.size() >= count || std::chrono::steady_clock::now() >= deadline)
            return urls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
