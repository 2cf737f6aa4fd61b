// Runs a program to its end (or to a deadline) and keeps what it wrote and how it ended.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProcessResult
{
    std::string standardOutput;
    std::string standardError;
    bool exited = false; // ended by exit() rather than by a signal or the deadline
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;
};

// Starts `program` with `arguments` and the current environment plus `extraEnvironment`
// ("NAME=value" sets, a bare "NAME" unsets), waits at most `timeout`, and kills it if it is still
// running then.
ProcessResult runProcess(const std::string &program, const std::vector<std::string> &arguments,
    const std::vector<std::string> &extraEnvironment = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(20));
