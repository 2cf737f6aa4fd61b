// Desktop services that only record what was asked of them, in order, for tests.
#pragma once

#include "platform/desktop/Desktop.h"

#include <functional>
#include <string>
#include <vector>

class RecordingDesktop : public platform::Desktop
{
public:
    // Installed for its lifetime; the one it replaced comes back afterwards, so fakes nest.
    RecordingDesktop()
        : m_previous(platform::Desktop::setCurrent(this))
    { }
    ~RecordingDesktop() override { platform::Desktop::setCurrent(m_previous); }
    RecordingDesktop(const RecordingDesktop &) = delete;
    RecordingDesktop &operator=(const RecordingDesktop &) = delete;

    // One line per request: "beep", "alert <message> | <informative>", "open <url>",
    // "terminate"; each followed by " [<state>]" when `state` is set.
    std::vector<std::string> requests;
    bool opens = true; // the answer to openURL()
    std::function<std::string()> state; // sampled at each request
    std::function<void()> onAlert; // runs while the "alert" is up
    // The URLs whose hand-over was readied, kept apart: readying hands nothing over.
    std::vector<std::string> prepared;

    void beep() override { record("beep"); }
    void runModal(const platform::Alert &alert) override
    {
        record("alert " + platform::utf8String(alert.messageText) + " | "
            + platform::utf8String(alert.informativeText));
        if (onAlert)
            onAlert();
    }
    bool openURL(const platform::URL &url) override
    {
        record("open " + url.absoluteString());
        return opens;
    }
    void prepareToOpenURL(const platform::URL &url) override
    {
        prepared.push_back(url.absoluteString());
    }
    void terminate() override { record("terminate"); }

private:
    platform::Desktop *m_previous;

    void record(std::string request)
    {
        requests.push_back(state ? request + " [" + state() + "]" : request);
    }
};
