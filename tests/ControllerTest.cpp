// The submission sequence over recorded desktop services and an editor that only holds text.
#include "app/Controller.h"

#include "core/TargetURL.h"
#include "core/Titles.h"
#include "support/RecordingDesktop.h"

#include <gtest/gtest.h>

using namespace platform;
using Requests = std::vector<std::string>;

namespace {

// Stands in for the text view: both accessors bump reads, and unitsRead tells how much text the
// latest call handed out. The counters are mutable because the accessors are const.
struct FakeEditor : Text
{
    String text;
    mutable int reads = 0;
    mutable std::size_t unitsRead = 0;
    String string() const override
    {
        ++reads;
        unitsRead = text.size();
        return text;
    }
    // In pieces of a few units, so that titles and line breaks straddle them.
    void readString(const std::function<bool(StringView)> &read) const override
    {
        ++reads;
        unitsRead = 0;
        // A 16-unit text goes out as pieces of 7, 7 and 2 units, since substr cuts the last one
        // short; an empty text makes no call to read at all.
        for (std::size_t at = 0; at < text.size(); at += 7) {
            const StringView piece = StringView(text).substr(at, 7);
            // Counted before read is asked, so the piece at which the reader stops is included in
            // the total.
            unitsRead += piece.size();
            if (!read(piece))
                return;
        }
    }
};

constexpr std::size_t maxCount = Controller::maximumTitleCount;
constexpr std::size_t maxLength = Controller::maximumJoinedLength;

// "4,000" for 4000.
std::string withCommas(std::size_t number)
{
    std::string digits = std::to_string(number);
    // Works from the right so that positions still to come stay valid: "1234567" becomes
    // "1234,567", then "1,234,567". The index is signed because a number of one or two digits
    // starts it below zero, which must end the loop rather than wrap around.
    for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

// Built from the controller's own limits, so changing a limit changes the expected wording with
// it.
const std::string limitsAlert = "alert Please use a shorter list | Up to " + withCommas(maxCount)
    + " tasks and " + withCommas(maxLength) + " characters per batch.";
const std::string failureAlert = "alert Things could not be opened | Your list is still here. "
                                 "Check that Things 3 is installed.";

// The last line gets its line feed too: two lines of "a" give "a\na\n".
String lines(std::size_t count, const String &line)
{
    String text;
    for (std::size_t i = 0; i < count; ++i)
        text += line + u"\n";
    return text;
}

// Derives the expected request with the same core functions, so it shows that the right titles
// were sent but cannot pin their encoding; the literal URL in
// OpensTheBatchOnceAndThenIgnoresEveryAdd does that.
std::string openOf(const String &text)
{
    return "open " + core::targetURL(core::titles(text)).absoluteString();
}

class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        controller->setEditor(editor);
        // Looks up the controller member at the time of each call, so a test that replaces the
        // controller still gets the state of the current one. The state is what appears in
        // brackets after each expected request.
        desktop.state = [this] { return controller->adding() ? "adding" : "idle"; };
    }
    void type(String text) { editor->text = std::move(text); }

    RecordingDesktop desktop;
    std::shared_ptr<FakeEditor> editor = std::make_shared<FakeEditor>();
    std::shared_ptr<Controller> controller = std::make_shared<Controller>();
};

} // namespace

TEST_F(ControllerTest, AnswersEachBatchAsItsSizeDemands)
{
    // One character but a surrogate pair, so two UTF-16 units: after maxLength - 2 units it just
    // fits, after maxLength - 1 it ends one unit over.
    const String emoji = u"\U0001F389";
    const String longest(maxLength, u'x');
    // Titles that fill the length limit exactly; one unit more each, and the line feeds between
    // them push the batch over it.
    constexpr std::size_t count = 40;
    // Where the limit divides by 40, the fitting titles take maxLength - 40 units and their 39
    // line feeds bring the batch to maxLength - 1. The longer ones already take maxLength by
    // themselves, so the same line feeds put it 39 over.
    const String fitting(maxLength / count - 1, u'x'), over(maxLength / count, u'x');
    constexpr std::size_t hugeUnits = (64 << 20) / sizeof(char16_t);
    // Each line is five units, "task" and its line feed, hence the division by 5.
    const String huge = lines(hugeUnits / 5, u"task");
    // Most cases come in pairs on either side of a limit. The ones with much white space show that
    // the limits apply to the trimmed titles and not to the raw text.
    const struct
    {
        const char *name;
        String text;
        bool accepted; // false: the limits alert
    } cases[] = {
        {"the most one-character titles", lines(maxCount, u"a"), true},
        {"one one-character title more", lines(maxCount + 1, u"a"), false},
        {"one title of the longest length", longest, true},
        {"one title a unit longer", String(maxLength + 1, u'x'), false},
        {"titles one unit shorter, and the line feeds", lines(count, fitting), true},
        {"titles that fill the length, and the line feeds", lines(count, over), false},
        {"an emoji counts two units", String(maxLength - 2, u'x') + emoji, true},
        {"an emoji counts two units, over", String(maxLength - 1, u'x') + emoji, false},
        {"raw text far longer than its titles",
            lines(3000, u" \t ") + u"   " + longest + u"   \r\n" + lines(3000, u"\u3000"), true},
        {"64 MB of white space around the longest title",
            String(hugeUnits / 2, u' ') + longest + String(hugeUnits / 2, u'\t'), true},
        {"64 MB of lines", huge, false},
        {"one line of 64 MB", String(hugeUnits, u'x'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted batch leaves its controller adding, and it would ignore the next case, so
        // each case starts with a new one, which needs the editor set again.
        controller = std::make_shared<Controller>();
        controller->setEditor(editor);
        desktop.requests.clear();
        type(c.text);
        controller->add(nullptr);
        // Accepted means open and then terminate, both requested while adding; refused means the
        // alert alone, requested while idle.
        if (c.accepted)
            EXPECT_EQ(
                desktop.requests, (Requests{openOf(c.text) + " [adding]", "terminate [adding]"}));
        else
            EXPECT_EQ(desktop.requests, Requests{limitsAlert + " [idle]"});
        EXPECT_EQ(controller->adding(), c.accepted);
    }

    // Over a limit, the text is read only as far as the first title or character past it.
    type(huge);
    controller = std::make_shared<Controller>();
    controller->setEditor(editor);
    controller->add(nullptr);
    // The first title too many lies wholly within this many units, at five to a line.
    EXPECT_LE(editor->unitsRead, (maxCount + 1) * 5);
    type(String(hugeUnits, u'x'));
    // The same controller will do here, because a refused batch leaves it idle.
    controller->add(nullptr);
    // The first unit over the limit may be the first of its piece, and the rest of that piece
    // counts as read: at most 7 units past maxLength.
    EXPECT_LE(editor->unitsRead, maxLength + 7);
}

TEST_F(ControllerTest, ReadiesTheHandOverOfItsURLsWhenEditingBegins)
{
    controller->textDidBeginEditing({});
    // Readying hands nothing over: only the scheme and its handler matter.
    ASSERT_EQ(desktop.prepared.size(), 1u);
    // Searching backwards from position 0 can match only there, so a result of 0 means the URL
    // starts with the scheme.
    EXPECT_EQ(desktop.prepared.front().rfind("things:", 0), 0u);
    EXPECT_TRUE(desktop.requests.empty());
}

TEST_F(ControllerTest, BeepsAtATextWithoutTitles)
{
    // The second text mixes line breaks with ideographic and no-break spaces, all of which have to
    // be trimmed away. One controller serves both texts, as a beep leaves it idle.
    for (const String &text : {String(), String(u" \t\n\r\n \u3000\u00A0\n\n")}) {
        desktop.requests.clear();
        type(text);
        controller->add(nullptr);
        EXPECT_EQ(desktop.requests, Requests{"beep [idle]"});
        EXPECT_FALSE(controller->adding());
    }
}

TEST_F(ControllerTest, OpensTheBatchOnceAndThenIgnoresEveryAdd)
{
    // Covers trimming, a CR LF pair, a blank line and a last line of spaces, none of which may
    // yield a title. In the URL the ampersand, percent sign and line feed must be escaped, while
    // the plus sign stays as it is.
    type(u" First & second\r\n\nCaf\u00E9 + 50%\n  ");
    Object button;
    controller->add(&button);
    EXPECT_EQ(desktop.requests,
        (Requests{"open things:///add?titles=First%20%26%20second%0ACaf%C3%A9%20+%2050%25"
                  "&reveal=true [adding]",
            "terminate [adding]"}));
    EXPECT_TRUE(controller->adding());

    // Later calls must return before they even read the text, which an unchanged count shows.
    const int reads = editor->reads;
    controller->add(nullptr);
    controller->add(&button);
    EXPECT_EQ(desktop.requests.size(), 2u);
    EXPECT_EQ(editor->reads, reads);
}

TEST_F(ControllerTest, KeepsEverythingForAnotherTryWhenThingsCannotBeOpened)
{
    type(u"one\ntwo");
    desktop.opens = false;
    controller->add(nullptr);
    // The adding state is set before the open request and must be cleared again before the alert
    // appears, or the next try would be ignored.
    EXPECT_EQ(
        desktop.requests, (Requests{openOf(u"one\ntwo") + " [adding]", failureAlert + " [idle]"}));
    EXPECT_FALSE(controller->adding());
    EXPECT_EQ(editor->text, u"one\ntwo");

    desktop.opens = true;
    controller->add(nullptr);
    // The requests were not cleared: open and alert from the first try, open and terminate from
    // the second.
    EXPECT_EQ(desktop.requests.size(), 4u);
    EXPECT_EQ(desktop.requests.back(), "terminate [adding]");
}

TEST_F(ControllerTest, DoesNothingWhileAHandOverIsInFlight)
{
    type(u"one");
    // Sets the state by hand, as if an earlier add had not finished yet.
    controller->setAdding(true);
    controller->add(nullptr);
    EXPECT_TRUE(desktop.requests.empty());
    EXPECT_EQ(editor->reads, 0);
}

TEST_F(ControllerTest, CancelAndClosingTheWindowEndTheProgramWhateverTheState)
{
    for (bool adding : {false, true}) {
        desktop.requests.clear();
        controller->setAdding(adding);
        Object button;
        controller->close(&button);
        controller->close(nullptr);
        controller->windowWillClose({});
        // One request for each of the three calls: a repeated close is not swallowed.
        EXPECT_EQ(desktop.requests.size(), 3u);
        // Compares the beginning alone, since the state in brackets differs between the two
        // rounds.
        for (const std::string &request : desktop.requests)
            EXPECT_TRUE(request.starts_with("terminate"));
    }
    EXPECT_EQ(editor->reads, 0);
}
