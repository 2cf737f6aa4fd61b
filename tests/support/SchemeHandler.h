// A private desktop in which a recorder is, or is not, the registered handler of things: URLs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class SchemeHandler
{
public:
    // Makes the private XDG data and config folders under a new temporary folder.
    SchemeHandler();
    ~SchemeHandler();

    // The environment that points a program at the private folders, as "NAME=value" entries.
    std::vector<std::string> environment() const;
    // Points this process at the private folders.
    void applyToThisProcess() const;

    // Registers the recorder as the default handler of things: URLs.
    void registerHandler() const;
    // Registers a desktop entry with these keys ("Exec=...\n" and more) as the default handler.
    void registerEntry(const std::string &keys) const;

    // The URLs the recorder has received so far, waiting up to `timeout` for `count` of them.
    std::vector<std::string> receivedURLs(
        std::size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    const std::string &folder() const { return m_folder; }

private:
    std::string m_folder;
};
