// The one assertion handler of the process.
#include "AssertionHandler.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// Reports a failed check on standard error and aborts; the one handler is made on the first call
// and shared by later callers.
AssertionHandler &AssertionHandler::currentHandler()
{
    static AssertionHandler handler;
    return handler;
}

void AssertionHandler::handleFailureInFunction(
    const String &functionName, const String &fileName, long line, const String &description)
{
    std::fprintf(stderr, "*** Assertion failure in %s, %s:%ld: %s\n",
        utf8String(functionName).c_str(), utf8String(fileName).c_str(), line,
        utf8String(description).c_str());
    // abort() need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
