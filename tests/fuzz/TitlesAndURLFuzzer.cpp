// Arbitrary UTF-16 text through title extraction and the add-request URL: every title keeps its
// invariants, the URL is plain query-safe ASCII, and it decodes back to the joined titles; read as
// a batch in pieces, under limits taken from the input, it answers as the whole list does.
#include "core/Batch.h"
#include "core/TargetURL.h"
#include "core/Titles.h"
#include "platform/foundation/URLComponents.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform;

namespace {

// Written out again here, independent of the character set tables.
const String lineBreaks = u"\n\v\f\r\u0085\u2028\u2029";
// Builds on lineBreaks, so it must stay below it: constants in one file are initialised in order
// of definition.
const String trimmed = lineBreaks
    + u"\t \u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006"
      u"\u2007\u2008\u2009\u200A\u202F\u205F\u3000";

// abort() turns a broken invariant into a crash, which the fuzzer reports along with the input
// that caused it.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Cuts at each single break, trims both ends and drops lines left blank. For " a\r\n\tb " the
// lines are " a", "" (between \r and \n) and "\tb ", giving "a" and "b".
StringList referenceTitles(const String &text)
{
    StringList result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of(lineBreaks, start);
        const String line = text.substr(start, end == String::npos ? String::npos : end - start);
        const std::size_t first = line.find_first_not_of(trimmed);
        // Some character outside the trimmed set exists here, so the search from the end finds one
        // too and the length is at least 1.
        if (first != String::npos)
            result.push_back(line.substr(first, line.find_last_not_of(trimmed) - first + 1));
        if (end == String::npos)
            return result;
        start = end + 1;
    }
}

// A high surrogate directly followed by a low one is skipped as a pair; any other surrogate
// becomes U+FFFD. D800 D800 DC00 gives FFFD D800 DC00.
String withUnpairedSurrogatesReplaced(const String &text)
{
    String result = text;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const bool high = result[i] >= 0xD800 && result[i] <= 0xDBFF;
        const bool low = result[i] >= 0xDC00 && result[i] <= 0xDFFF;
        if (high && i + 1 < result.size() && result[i + 1] >= 0xDC00 && result[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            result[i] = 0xFFFD;
    }
    return result;
}

bool isUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// strchr also matches the string's terminating NUL, hence the separate test for '\0'.
bool isQuerySafe(char c)
{
    return std::strchr(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*+,;=:@/?",
               c)
        && c != '\0';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An odd last byte is dropped.
    String text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    const StringList titles = core::titles(text);
    for (const StringView title : titles) {
        // Checked first, because front() and back() below need a character.
        require(!title.empty(), "a title is empty");
        require(title.find_first_of(lineBreaks) == String::npos, "a title holds a line break");
        require(trimmed.find(title.front()) == String::npos, "a title starts with white space");
        require(trimmed.find(title.back()) == String::npos, "a title ends with white space");
    }
    require(titles == referenceTitles(text), "titles differ from the reference");

    if (size > 0) {
        // Limits of 0 to 7 titles and 0 to 63 units, in pieces of 1 to 13 units, so a cut can fall
        // inside a title, a \r\n or a surrogate pair.
        const std::size_t count = data[0] % 8, length = (size > 1 ? data[1] : 0) % 64,
                          piece = 1 + size % 13;
        core::Batch batch(count, length);
        for (std::size_t at = 0; at < text.size(); at += piece) {
            if (!batch.append(StringView(text).substr(at, piece)))
                break;
        }
        // The length counts one separator between titles: "ab" and "c" make 3 + 2 - 1 = 4. With no
        // titles the sum would wrap below zero, hence the empty test.
        const bool exceeds = titles.size() > count
            || (!titles.empty() && titles.totalLength() + titles.size() - 1 > length);
        require(batch.exceedsLimits() == exceeds, "the batch answers otherwise than the list");
        // The titles are compared only within the limits.
        require(exceeds || batch.titles() == titles, "the batch holds other titles");
    }

    const std::string url = core::targetURL(titles).absoluteString();
    const std::string head = "things:///add?titles=", tail = "&reveal=true";
    require(url.starts_with(head) && url.ends_with(tail), "the URL has the wrong frame");
    // The head contains no '&', with which the tail begins, so the two cannot overlap and the
    // subtraction cannot wrap.
    const std::string value = url.substr(head.size(), url.size() - head.size() - tail.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%') {
            // Both digits must lie inside the value, not in the tail after it.
            require(i + 2 < value.size() && isUpperHexDigit(value[i + 1])
                    && isUpperHexDigit(value[i + 2]),
                "a malformed escape");
            i += 2;
        } else {
            // A bare '&' would end the titles value early and begin another item.
            require(isQuerySafe(value[i]) && value[i] != '&', "a character a query must escape");
        }
    }

    const auto components = URLComponents::componentsWithURL(URL(url));
    require(components.has_value(), "the URL does not parse");
    const auto items = components->queryItems();
    require(items && items->size() == 2, "not exactly two query items");
    require((*items)[0].name == u"titles", "titles is not first");
    // UTF-8 cannot carry an unpaired surrogate, so the expected text has U+FFFD in its place.
    require((*items)[0].value
            == withUnpairedSurrogatesReplaced(componentsJoinedByString(titles, u"\n")),
        "titles does not decode to the joined list");
    require((*items)[1] == QueryItem{u"reveal", u"true"}, "reveal=true is not last");
    return 0;
}
