// Parsing URL text by RFC 3986, composing it again, and the query-item encoding both ways.
#include "platform/foundation/URLComponents.h"

#include <gtest/gtest.h>

using namespace platform;

// Checks URLComponents in both directions. componentsWithString answers an empty optional for text
// that is no URL; otherwise url() must compose the same text again. The parts stay
// percent-encoded, and only the query items are decoded when read and encoded when set, by rules
// the last two tests fix. A missing part and an empty one are kept apart throughout.
TEST(URLComponents, ParsesAndComposesEveryComponent)
{
    const auto base = URLComponents::componentsWithString("things:///add");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->scheme(), "things");
    EXPECT_EQ(base->percentEncodedAuthority(), "");
    EXPECT_EQ(base->percentEncodedPath(), "/add");
    // Without a "?" there is no query at all, so both accessors are empty; "x:/?" has an empty
    // query and gives an empty list.
    EXPECT_FALSE(base->percentEncodedQuery());
    EXPECT_FALSE(base->queryItems());
    EXPECT_EQ(base->url().absoluteString(), "things:///add");

    // The fragment may itself hold "/" and "?", so these must not start a new part after the "#".
    const std::string full = "https://user@example.org:8080/a/b%20c?q=1&r#frag/?";
    const auto parsed = URLComponents::componentsWithString(full);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->percentEncodedAuthority(), "user@example.org:8080");
    EXPECT_EQ(parsed->percentEncodedQuery(), "q=1&r");
    EXPECT_EQ(parsed->percentEncodedFragment(), "frag/?");
    EXPECT_EQ(parsed->url().absoluteString(), full);
}

TEST(URLComponents, RejectsTextThatIsNoURL)
{
    // "1things:x" and ":x" have no valid scheme, and they cannot pass as relative paths either,
    // whose first segment may hold no colon.
    for (const char *text : {"a b", "1things:x", ":x", "things:///add?x=%zz", "things:///add?%4",
             "caf\xC3\xA9:x", "x:/a#b#c", "x://a b/"})
        EXPECT_FALSE(URLComponents::componentsWithString(text)) << text;
}

TEST(URLComponents, AcceptsOnlyAuthoritiesOfTheGrammar)
{
    for (const char *authority : {"", "host", "host:", "host:80", "user@host", "user:pw@host:8080",
             "@host", ":@", "a.b-c_d~e!$&'()*+,;=", "%41%2f", "999.1.1.1", "[::]",
             "[::1]:", "u%20@[::1]:443", "[1:2:3:4:5:6:7:8]", "[1::8]", "[1:2:3:4:5:6:7::]",
             "[::2:3:4:5:6:7:8]", "[ABCD:ef01::]", "[::ffff:192.0.2.255]", "[1:2:3:4:5:6:0.0.0.0]",
             "[1:2:3:4:5::1.2.3.4]", "[v1.x]", "[V7f.a:b!]"}) {
        // The second prefix has no scheme: a relative reference may carry an authority too.
        for (const std::string prefix : {"http://", "//"}) {
            const auto parsed = URLComponents::componentsWithString(prefix + authority + "/p");
            ASSERT_TRUE(parsed) << prefix << authority;
            EXPECT_EQ(parsed->percentEncodedAuthority(), authority);
            EXPECT_EQ(parsed->percentEncodedPath(), "/p");
        }
    }
    for (const char *authority :
        {"a@b@c", "host:80:90", "host:8a", "[::1", "]", "[]", "[zz]", "x[::1]", "[", "[::1]x",
            "[::1]:x", "host%2", "user[@host", "[1:2:3:4:5:6:7]", "[1:2:3:4:5:6:7:8:9]",
            "[1::2:3:4:5:6:7:8]", "[1::2::3]", "[:::]", "[:1::]", "[1::2:]", "[12345::]",
            "[::1.2.3]", "[::256.1.1.1]", "[::01.1.1.1]", "[1.2.3.4::]", "[1:2:3:4:5:6:7:1.2.3.4]",
            "[1:2:3:4:5:6::1.2.3.4]", "[v.x]", "[v1.]", "[v1x]", "[vg.x]", "[v1.x%20]"}) {
        for (const std::string prefix : {"http://", "//"})
            EXPECT_FALSE(URLComponents::componentsWithString(prefix + authority + "/p"))
                << prefix << authority;
    }
}

TEST(URLComponents, EncodesQueryItems)
{
    URLComponents components = *URLComponents::componentsWithString("x:/");
    // An "=" is escaped in a name but not in a value, because reading splits at the first one. A
    // null value writes the name alone, an empty one writes "=" after it.
    components.setQueryItems({
        {u"plain", u"a b&c#d%e+f/g?h=i:@!$'()*,;~"},
        {u"bare", std::nullopt},
        {u"n=me&", u""},
        {u"u", u"\u00E9\n\U0001F389" + String(1, char16_t(0xDC00))},
    });
    EXPECT_EQ(components.percentEncodedQuery(),
        "plain=a%20b%26c%23d%25e+f/g?h=i:@!$'()*,;~&bare&n%3Dme%26=&u=%C3%A9%0A%F0%9F%8E%89"
        "%EF%BF%BD");
}

TEST(URLComponents, DecodesQueryItems)
{
    // A plus is read as a plus, not as a space. The byte %FF is not valid UTF-8 and becomes
    // U+FFFD, and the nothing between "&&" is an item with an empty name and no value.
    const auto parsed
        = URLComponents::componentsWithString("x:/?a=1&b&c=x=y&=v&d=%2B+&e=%c3%a9%FF&&f=");
    ASSERT_TRUE(parsed);
    const std::vector<QueryItem> expected = {
        {u"a", u"1"},
        {u"b", std::nullopt},
        {u"c", u"x=y"},
        {u"", u"v"},
        {u"d", u"++"},
        {u"e", u"\u00E9\uFFFD"},
        {u"", std::nullopt},
        {u"f", u""},
    };
    EXPECT_EQ(parsed->queryItems(), expected);
    EXPECT_EQ(URLComponents::componentsWithString("x:/?")->queryItems(), std::vector<QueryItem>{});
}
