// Where a failed internal check is reported: a line on standard error, then an abnormal end.
#pragma once

#include "String.h"

namespace platform {

class AssertionHandler
{
public:
    static AssertionHandler &currentHandler();

    // Writes the function text, file, line and description to standard error and aborts the
    // process, which then ends with a status other than 0. Never returns.
    [[noreturn]] void handleFailureInFunction(
        const String &functionName, const String &fileName, long line, const String &description);
};

} // namespace platform
