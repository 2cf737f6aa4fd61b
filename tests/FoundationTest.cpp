// UTF-8 conversion, the two character sets, and splitting, trimming and joining.
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/String.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Utf8, DecodesAndReplacesEachIllFormedSubpart)
{
    const struct
    {
        std::string utf8;
        String expected;
    } cases[] = {
        {"plain", u"plain"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xF0\x9F\x8E\x89", u"\U0001F389"},
        {"\xFF", u"\uFFFD"},
        {"a\xE2\x82", u"a\uFFFD"}, // truncated three-byte sequence: one replacement
        {"\xC0\x80", u"\uFFFD\uFFFD"}, // overlong NUL
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {std::string("a\0b", 3), String(u"a\0b", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringWithUTF8String(c.utf8), c.expected) << c.utf8;
}

TEST(Utf8, EncodesUnpairedSurrogatesAsReplacementCharacter)
{
    EXPECT_EQ(utf8String(u"Caf\u00E9 \U0001F389"), "Caf\xC3\xA9 \xF0\x9F\x8E\x89");
    EXPECT_EQ(utf8String(String(1, char16_t(0xD83C)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf8String(u"x" + String(1, char16_t(0xDF89))), "x\xEF\xBF\xBD");
    // A low surrogate before a high one is two unpaired halves.
    EXPECT_EQ(utf8String(String{char16_t(0xDF89), char16_t(0xD83C)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CharacterSets, HoldExactlyTheirMembers)
{
    const String newlines = u"\n\v\f\r\u0085\u2028\u2029";
    const String spaces = u"\t \u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
                          u"\u2008\u2009\u200A\u202F\u205F\u3000";
    const CharacterSet &newlineSet = CharacterSet::newlineCharacterSet();
    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    int newlineCount = 0, trimCount = 0;
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<char16_t>(c);
        const bool isNewline = newlines.find(unit) != String::npos;
        const bool isSpace = spaces.find(unit) != String::npos;
        EXPECT_EQ(newlineSet.characterIsMember(unit), isNewline) << std::hex << c;
        EXPECT_EQ(trimSet.characterIsMember(unit), isNewline || isSpace) << std::hex << c;
        newlineCount += newlineSet.characterIsMember(unit);
        trimCount += trimSet.characterIsMember(unit);
    }
    EXPECT_EQ(newlineCount, 7);
    EXPECT_EQ(trimCount, 7 + 18);
    for (char16_t notMember : {u'\u200B', u'\uFEFF', u'\u180E', u'\u0000', u'\u001F'})
        EXPECT_FALSE(trimSet.characterIsMember(notMember)) << std::hex << int(notMember);
}

TEST(StringOperations, SplitKeepsEveryPieceTrimTouchesOnlyTheEnds)
{
    const CharacterSet &newlines = CharacterSet::newlineCharacterSet();
    EXPECT_EQ(componentsSeparatedByCharactersInSet(u"", newlines), std::vector<StringView>{u""});
    EXPECT_EQ(componentsSeparatedByCharactersInSet(u"a\r\nb\n", newlines),
        (std::vector<StringView>{u"a", u"", u"b", u""}));

    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    EXPECT_EQ(stringByTrimmingCharactersInSet(u" \t a  b \u3000", trimSet), u"a  b");
    EXPECT_EQ(stringByTrimmingCharactersInSet(u" \t ", trimSet), u"");

    EXPECT_EQ(componentsJoinedByString({}, u"\n"), u"");
    EXPECT_EQ(componentsJoinedByString({u"a"}, u"\n"), u"a");
    EXPECT_EQ(componentsJoinedByString({u"a", u"", u"b"}, u"\n"), u"a\n\nb");
}
