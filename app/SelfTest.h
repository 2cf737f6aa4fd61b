// The built-in check of the text and URL core, run by `brindlepad --self-test`.
#pragma once

#include "platform/foundation/String.h"
#include "platform/foundation/URL.h"

#include <cstdio>

struct TaskListCore
{
    platform::StringList (*titles)(platform::StringView text);
    platform::URL (*targetURL)(const platform::StringList &titles);
};

// The task list core that the program ships.
TaskListCore shippedTaskListCore();

// Runs the checks "parse", "roundtrip" and "empty" in that order over the given core. A failed
// check goes to the assertion handler, which ends the process; otherwise the PASS line is
// written to `out` and the result is 0.
int runSelfTest(const TaskListCore &core = shippedTaskListCore(), std::FILE *out = stdout);
