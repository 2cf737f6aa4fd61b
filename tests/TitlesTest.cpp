// Title extraction over the texts a user can type or paste.
#include "core/Titles.h"

#include "core/Batch.h"

#include <gtest/gtest.h>

using platform::String;
using platform::StringList;
using platform::StringView;

// Covers two ways of turning text into titles: core::titles takes the whole text, and core::Batch
// takes it in pieces and stops at a limit. The first tests fix how lines are split, trimmed and
// skipped when blank. The Batch tests then take core::titles as their reference, so a change to
// those rules must reach both. Wherever the text is cut, Batch must give the same answer.
TEST(Titles, ExtractsTrimmedNonBlankLinesInOrder)
{
    const struct
    {
        const char *name;
        String text;
        StringList expected;
    } cases[] = {
        {"empty", u"", {}},
        {"blank lines and white space only", u" \n\t", {}},
        {"messy list", u" First & second\r\n\nCaf\u00E9 + 50%\n  ",
            {u"First & second", u"Caf\u00E9 + 50%"}},
        {"CR LF", u"one\r\ntwo", {u"one", u"two"}},
        {"LF", u"one\ntwo", {u"one", u"two"}},
        {"CR", u"one\rtwo", {u"one", u"two"}},
        {"empty lines between", u"one\n\n\ntwo", {u"one", u"two"}},
        {"inner runs stay", u"\tTwo  words  ", {u"Two  words"}},
        {"repeats stay", u"x\nx\nx", {u"x", u"x", u"x"}},
        {"no-break and ideographic spaces", u"\u00A0a\u00A0\n\u3000b\u3000\n\u00A0\u3000",
            {u"a", u"b"}},
        {"no line break", u"  the whole text  ", {u"the whole text"}},
        {"surrogate pair at the end", u"party \U0001F389\n\U0001F389",
            {u"party \U0001F389", u"\U0001F389"}},
        {"combining accent stays", u"Cafe\u0301", {u"Cafe\u0301"}},
        {"zero-width characters are not white space", u"\u200Ba\uFEFF\n\u180E",
            {u"\u200Ba\uFEFF", u"\u180E"}},
        {"lone surrogates pass through", String{char16_t(0xD83C), u' ', char16_t(0xDF89)},
            {String{char16_t(0xD83C), u' ', char16_t(0xDF89)}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::titles(c.text), c.expected) << c.name;
}

TEST(Titles, EveryNewlineSplitsAndEveryWhiteSpaceTrims)
{
    // Looping over a String and not over the literal itself leaves out the literal's closing zero,
    // which is no newline.
    for (char16_t newline : String(u"\n\v\f\r\u0085\u2028\u2029"))
        EXPECT_EQ(core::titles(String(u"a") + newline + u"b"), (StringList{u"a", u"b"}))
            << std::hex << int(newline);
    for (char16_t space : String(u"\t \u00A0\u1680\u2000\u2005\u200A\u202F\u205F\u3000")) {
        // Two at each end show that whole runs are trimmed; the single one between the letters
        // must stay.
        const String padded = String(2, space) + u"a" + space + u"b" + String(2, space);
        EXPECT_EQ(core::titles(padded), (StringList{String(u"a") + space + u"b"}))
            << std::hex << int(space);
    }
}

TEST(Titles, ImposesNoLimit)
{
    String text;
    // The letters start again after 26 lines, so the 300 titles include repeats, and these count
    // too.
    for (int i = 0; i < 300; ++i)
        text += u"task " + String(1, char16_t(u'A' + i % 26)) + u"\n";
    EXPECT_EQ(core::titles(text).size(), 300u);

    const String longLine(10000, u'x');
    EXPECT_EQ(core::titles(u"  " + longLine + u"  "), StringList{longLine});
}

namespace {

// The answer that extracting every title and then measuring the list gives.
bool exceeds(const StringList &titles, std::size_t count, std::size_t length)
{
    // The length is that of the joined list, with one newline between neighbours: "0123" and
    // "456789" make 4 + 6 + 1 = 11, over a limit of 10. Without the test for an empty list, 0 + 0
    // - 1 would wrap to the largest size_t and read as too long.
    return titles.size() > count
        || (!titles.empty() && titles.totalLength() + titles.size() - 1 > length);
}

} // namespace

TEST(Batch, AnswersAsTheWholeListWouldInPiecesOfAnySize)
{
    // Small limits, so that each edge is a few characters away: at most 3 titles, 10 units.
    constexpr std::size_t count = 3, length = 10;
    // Many texts sit just on or just past a limit. Five party emoji are 10 units and fit; four of
    // them, an x and one more make 11, so the limit falls inside a surrogate pair. The long runs
    // of spaces count only when a character follows them on the same line.
    const String texts[] = {
        u"",
        u" \n\t\r\n",
        u"a\nb\nc",
        u"a\nb\nc\n \n",
        u"a\nb\nc\nd",
        u"a\n\n\nb\r\nc\u2028 d",
        u"0123456789",
        u"  0123456789  \n\n",
        u"01234567890",
        u"0123\n45678",
        u"0123\n456789",
        u"01234 \t 56",
        u"01234 \t 5",
        u"0123456789\u00A0\u3000   \t\u00A0",
        u"012345678\u00A0\u3000   x",
        u"\u00A0a b\u3000\n\u2029\u0085 c\u000B\u000C",
        u"\U0001F389\U0001F389\U0001F389\U0001F389\U0001F389",
        u"\U0001F389\U0001F389\U0001F389\U0001F389x\U0001F389",
        u"a\nb\nc\n" + String(100000, u' ') + u"d",
        u"x" + String(100000, u' ') + u"y",
        u"x" + String(100000, u' '),
    };
    for (const String &text : texts) {
        const StringList whole = core::titles(text);
        // Size 1 cuts every CR LF and surrogate pair in two; text.size() + 1 hands over the whole
        // text at once and is never a step of zero.
        for (std::size_t size :
            {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), text.size() + 1}) {
            SCOPED_TRACE(testing::Message() << whole << " in pieces of " << size);
            core::Batch batch(count, length);
            bool reading = true;
            for (std::size_t at = 0; reading && at < text.size(); at += size)
                reading = batch.append(StringView(text).substr(at, size));
            // No call marks the end of the text, so a last line without a newline must already
            // count.
            EXPECT_EQ(batch.exceedsLimits(), exceeds(whole, count, length));
            EXPECT_EQ(reading, !batch.exceedsLimits());
            // After a refusal the rest of the text was not read, so the lists are compared only
            // within the limits.
            if (!batch.exceedsLimits()) {
                EXPECT_EQ(batch.titles(), whole);
            }
        }
    }
}

TEST(Batch, StopsAtTheFirstTitleOrCharacterPastALimit)
{
    // Answers how many pieces were handed over, including the refused one, which the loop does not
    // count: hence read + 1. In the last case below, four pieces count as 3,001 units, since the
    // final spaces are still pending; the x of the fifth makes 4,001.
    const auto piecesRead = [](const String &piece, std::size_t pieces) {
        core::Batch batch(250, 4000);
        std::size_t read = 0;
        while (read < pieces && batch.append(piece))
            ++read;
        EXPECT_TRUE(batch.exceedsLimits());
        return read + 1;
    };
    // A million lines: the 251st title is the last one read.
    EXPECT_EQ(piecesRead(u"task\n", 1000000), 251u);
    // One long line, 1,000 units at a time: the 4,001st unit is in the fifth piece.
    EXPECT_EQ(piecesRead(String(1000, u'x'), 1000000), 5u);
    // White space is not counted until a title's character follows it.
    EXPECT_EQ(piecesRead(u"x" + String(999, u' '), 1000000), 5u);
}
