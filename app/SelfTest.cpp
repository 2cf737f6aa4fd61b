// Three fixed checks: extraction of a messy list, the URL round trip, and a blank text.
#include "SelfTest.h"

#include "core/TargetURL.h"
#include "core/Titles.h"
#include "platform/foundation/AssertionHandler.h"
#include "platform/foundation/URLComponents.h"

using namespace platform;

namespace {

[[noreturn]] void fail(const char16_t *description)
{
    AssertionHandler::currentHandler().handleFailureInFunction(
        stringWithUTF8String("int main(int, const char **)"), u"Brindlepad", 30, description);
}

} // namespace

TaskListCore shippedTaskListCore()
{
    return {core::titles, core::targetURL};
}

int runSelfTest(const TaskListCore &core, std::FILE *out)
{
    const StringList parsed = core.titles(u" First & second\r\n\nCaf\u00E9 + 50%\n  ");
    if (parsed != StringList{u"First & second", u"Caf\u00E9 + 50%"})
        fail(u"parse");

    // Round trip over what extraction produced, not over the expected list.
    const auto components = URLComponents::componentsWithURL(core.targetURL(parsed));
    const auto items = components ? components->queryItems() : std::nullopt;
    const std::optional<String> value
        = items && !items->empty() ? items->front().value : std::nullopt;
    if (value != componentsJoinedByString(parsed, u"\n"))
        fail(u"roundtrip");

    if (!core.titles(u" \n\t").empty())
        fail(u"empty");

    std::fputs("PASS: whitespace, CRLF, blanks, Unicode, URL round trip; no tasks created.\n", out);
    return 0;
}
