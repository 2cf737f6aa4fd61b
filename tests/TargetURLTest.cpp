// The add-request URL: its exact text, and that its titles value decodes to the joined list.
#include "core/TargetURL.h"

#include "platform/foundation/URLComponents.h"

#include <gtest/gtest.h>

using namespace platform;

// Pins the add-request URL from both ends. One test compares the whole text with literals, which
// fixes what is escaped and how; the other parses the URL again with URLComponents and compares
// the decoded query items with the joined titles.
TEST(TargetURL, WritesTheExactText)
{
    // Titles are joined by one newline, %0A. The characters & # % are escaped, while + / ? = stay
    // as they are. A lone surrogate has no UTF-8 form and becomes U+FFFD, %EF%BF%BD; an empty list
    // still writes titles= with no value.
    const struct
    {
        StringList titles;
        std::string expected;
    } cases[] = {
        {{u"First & second", u"Caf\u00E9 + 50%"},
            "things:///add?titles=First%20%26%20second%0ACaf%C3%A9%20+%2050%25&reveal=true"},
        {{u"one"}, "things:///add?titles=one&reveal=true"},
        {{u"a b", u"%&#", u"+/?=", u"x"},
            "things:///add?titles=a%20b%0A%25%26%23%0A+/?=%0Ax&reveal=true"},
        {{u"\U0001F389"}, "things:///add?titles=%F0%9F%8E%89&reveal=true"},
        {{u"a\u00A0b"}, "things:///add?titles=a%C2%A0b&reveal=true"},
        {{u"$(rm -rf ~) `id` \"q\" 'q' ;|<>\\"},
            "things:///"
            "add?titles=$(rm%20-rf%20~)%20%60id%60%20%22q%22%20'q'%20;%7C%3C%3E%5C&reveal=true"},
        {{String{u'a', char16_t(0xD800)}}, "things:///add?titles=a%EF%BF%BD&reveal=true"},
        {{}, "things:///add?titles=&reveal=true"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::targetURL(c.titles).absoluteString(), c.expected);
}

TEST(TargetURL, DecodesBackToTheJoinedTitlesWithRevealLast)
{
    // A lone surrogate would not belong here: it decodes to U+FFFD, not to itself. The zero
    // character is built by count, since a literal passed as a pointer would end at it.
    const StringList lists[] = {
        {u"First & second", u"Caf\u00E9 + 50%"},
        {u"only"},
        {u"a=b&c=d", u"100% #1 + ?/", u"\u00A0\u3000 \U0001F389", String(1, char16_t(0))},
    };
    for (const StringList &titles : lists) {
        const auto components = URLComponents::componentsWithURL(core::targetURL(titles));
        ASSERT_TRUE(components);
        EXPECT_EQ(components->scheme(), "things");
        EXPECT_EQ(components->percentEncodedAuthority(), "");
        EXPECT_EQ(components->percentEncodedPath(), "/add");
        EXPECT_FALSE(components->percentEncodedFragment());
        // Comparing the whole vector also fixes the order and rules out further items.
        const std::vector<QueryItem> expected = {
            {u"titles", componentsJoinedByString(titles, u"\n")},
            {u"reveal", u"true"},
        };
        EXPECT_EQ(components->queryItems(), expected);
    }
}
