// Title extraction over the texts a user can type or paste.
#include "core/Titles.h"

#include <gtest/gtest.h>

using platform::String;
using platform::StringList;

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
    for (char16_t newline : String(u"\n\v\f\r\u0085\u2028\u2029"))
        EXPECT_EQ(core::titles(String(u"a") + newline + u"b"), (StringList{u"a", u"b"}))
            << std::hex << int(newline);
    for (char16_t space : String(u"\t \u00A0\u1680\u2000\u2005\u200A\u202F\u205F\u3000")) {
        const String padded = String(2, space) + u"a" + space + u"b" + String(2, space);
        EXPECT_EQ(core::titles(padded), (StringList{String(u"a") + space + u"b"}))
            << std::hex << int(space);
    }
}

TEST(Titles, ImposesNoLimit)
{
    String text;
    for (int i = 0; i < 300; ++i)
        text += u"task " + String(1, char16_t(u'A' + i % 26)) + u"\n";
    EXPECT_EQ(core::titles(text).size(), 300u);

    const String longLine(10000, u'x');
    EXPECT_EQ(core::titles(u"  " + longLine + u"  "), StringList{longLine});
}
