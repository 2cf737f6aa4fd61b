// The self-test: run as a process, and with a broken core to show each failure report.
#include "app/SelfTest.h"

#include "core/TargetURL.h"
#include "core/Titles.h"
#include "platform/foundation/CharacterSet.h"
#include "support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace platform;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

// Checks runSelfTest from two sides. The built program is run with --self-test, and its two output
// streams and exit status are compared with the pass line. Then runSelfTest is called in death
// tests with one of its two functions replaced by a wrong one from below. Each replacement has the
// signature of core::titles or core::targetURL and breaks one rule, so that one named check fails
// and its report can be matched.
const std::string passLine
    = "PASS: whitespace, CRLF, blanks, Unicode, URL round trip; no tasks created.\n";

StringList titlesKeepingEmptyPieces(StringView text)
{
    // Pieces go in as they come, neither trimmed nor tested for being blank.
    StringList all;
    for (StringView piece :
        componentsSeparatedByCharactersInSet(text, CharacterSet::newlineCharacterSet()))
        all.push_back(piece);
    return all;
}

// Trims spaces but not tabs, so a line of one tab becomes a title.
StringList titlesTrimmingOnlySpaces(StringView text)
{
    StringList titles;
    for (StringView line :
        componentsSeparatedByCharactersInSet(text, CharacterSet::newlineCharacterSet())) {
        // A line of spaces alone gives npos here, which min turns into the line's size, so the
        // whole line is removed.
        line.remove_prefix(std::min(line.find_first_not_of(u' '), line.size()));
        // On an empty line npos + 1 wraps to 0 and nothing is removed. "ab " gives 1 + 1 = 2, so
        // one unit goes.
        line.remove_suffix(line.size() - std::min(line.find_last_not_of(u' ') + 1, line.size()));
        if (!line.empty())
            titles.push_back(line);
    }
    return titles;
}

URL urlWithPlusAsSpace(const StringList &titles)
{
    // targetURL writes a space as %20, so a plus in its text comes from a title and is lost here.
    std::string text = core::targetURL(titles).absoluteString();
    for (char &c : text)
        if (c == '+')
            c = ' ';
    return URL(text);
}

URL urlWithoutQuery(const StringList &)
{
    return URL("things:///add");
}

} // namespace

TEST(SelfTest, PrintsOnlyThePassLine)
{
    // Further arguments, even an empty one, must not change the output.
    for (const std::vector<std::string> &arguments :
        {std::vector<std::string>{"--self-test"}, {"--self-test", "--verbose", ""}}) {
        const ProcessResult result = runProcess(BRINDLEPAD_EXECUTABLE, arguments);
        EXPECT_EQ(result.standardOutput, passLine);
        EXPECT_EQ(result.standardError, "");
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 0);
    }
}

TEST(SelfTestDeathTest, ReportsTheFirstFailedCheckAndStops)
{
    // The report must name main's signature and Brindlepad:30 even though a test makes the call
    // here.
    const auto report = [](const char *description) {
        return AllOf(HasSubstr("int main(int, const char **)"), HasSubstr("Brindlepad:30"),
            HasSubstr(description), Not(HasSubstr("PASS")));
    };
    // The PASS line would go to standard error too, where the death test can see it.
    EXPECT_DEATH(runSelfTest({titlesKeepingEmptyPieces, core::targetURL}, stderr),
        AllOf(report("parse"), Not(HasSubstr("roundtrip")), Not(HasSubstr("empty"))));
    EXPECT_DEATH(runSelfTest({core::titles, urlWithPlusAsSpace}, stderr), report("roundtrip"));
    EXPECT_DEATH(runSelfTest({core::titles, urlWithoutQuery}, stderr), report("roundtrip"));
    EXPECT_DEATH(runSelfTest({titlesTrimmingOnlySpaces, core::targetURL}, stderr), report("empty"));
}
