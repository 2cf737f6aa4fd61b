// Arbitrary bytes as UTF-8, as URL text and, read as UTF-16, as text to search and as query items:
// decoding never fails and replaces exactly the ill-formed subparts, searches find every member,
// an authority parses exactly when its grammar matches, what parses composes back to itself, and
// query items survive the trip through an ASCII URL.
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLComponents.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Whether the first `count` bytes (1 to 4 of them) begin the UTF-8 form of some scalar value,
// worked out from the values they can still complete to rather than from a table of byte ranges.
// On success `length` is the length of the whole form and `value` the smallest such value.
bool beginsScalarValue(
    const unsigned char *bytes, std::size_t count, std::size_t &length, char32_t &value)
{
    const unsigned char lead = bytes[0];
    // 0xxxxxxx, 110xxxxx, 1110xxxx, 11110xxx: the lead byte's high bits give the length.
    static constexpr unsigned char masks[] = {0x80, 0xE0, 0xF0, 0xF8};
    static constexpr unsigned char patterns[] = {0x00, 0xC0, 0xE0, 0xF0};
    length = 0;
    for (std::size_t n = 0; n < 4 && length == 0; ++n) {
        if ((lead & masks[n]) == patterns[n])
            length = n + 1;
    }
    if (length == 0 || count > length)
        return false;
    static constexpr unsigned char leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t lowest = lead & leadBits[length], highest = lowest;
    for (std::size_t i = 1; i < length; ++i) {
        if (i < count && (bytes[i] & 0xC0) != 0x80)
            return false;
        lowest = lowest << 6 | (i < count ? bytes[i] & 0x3F : 0);
        highest = highest << 6 | (i < count ? bytes[i] & 0x3F : 0x3F);
    }
    // The values that take exactly `length` bytes, less the surrogates.
    static constexpr char32_t first[] = {0, 0, 0x80, 0x800, 0x10000};
    static constexpr char32_t last[] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
    if (lowest < first[length])
        lowest = first[length];
    if (highest > last[length])
        highest = last[length];
    if (lowest >= 0xD800 && lowest <= 0xDFFF)
        lowest = 0xE000;
    value = lowest;
    return lowest <= highest;
}

// Decodes by the definition: at each offset the longest start of a well-formed form; a whole form
// is its value, anything shorter (or a byte that starts nothing) one U+FFFD.
String referenceDecoded(std::string_view utf8, std::size_t &illFormedSubparts)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    String out;
    illFormedSubparts = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t good = 0, length = 0;
        char32_t value = 0;
        while (good < 4 && i + good < utf8.size()
            && beginsScalarValue(bytes + i, good + 1, length, value))
            ++good;
        if (good > 0 && good == length) {
            if (value < 0x10000) {
                out.push_back(char16_t(value));
            } else {
                out.push_back(char16_t(0xD7C0 + (value >> 10)));
                out.push_back(char16_t(0xDC00 | (value & 0x3FF)));
            }
        } else {
            out.push_back(u'\uFFFD');
            ++illFormedSubparts;
        }
        i += good > 0 ? good : 1;
    }
    return out;
}

String withUnpairedSurrogatesReplaced(String text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            text[i] = 0xFFFD;
    }
    return text;
}

bool isPrintableASCII(std::string_view text)
{
    for (char c : text) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

bool sameComponents(const URLComponents &a, const URLComponents &b)
{
    return a.scheme() == b.scheme() && a.percentEncodedAuthority() == b.percentEncodedAuthority()
        && a.percentEncodedPath() == b.percentEncodedPath()
        && a.percentEncodedQuery() == b.percentEncodedQuery()
        && a.percentEncodedFragment() == b.percentEncodedFragment();
}

// Composes, requires plain ASCII, and parses the result again.
URLComponents recomposed(const URLComponents &components)
{
    const std::string text = components.url().absoluteString();
    require(isPrintableASCII(text), "a composed URL is not printable ASCII");
    const auto again = URLComponents::componentsWithString(text);
    require(again.has_value(), "a composed URL does not parse");
    require(again->url().absoluteString() == text, "a composed URL does not compose back");
    return *again;
}

// Sets the items and requires them back, decoded; unpaired surrogates come back as U+FFFD.
void requireItemsRoundTrip(const URLComponents &base, std::vector<QueryItem> items)
{
    URLComponents components = base;
    components.setQueryItems(items);
    const URLComponents again = recomposed(components);
    require(again.scheme() == base.scheme()
            && again.percentEncodedAuthority() == base.percentEncodedAuthority()
            && again.percentEncodedPath() == base.percentEncodedPath()
            && again.percentEncodedFragment() == base.percentEncodedFragment(),
        "setting query items changed another component");
    for (QueryItem &item : items) {
        item.name = withUnpairedSurrogatesReplaced(item.name);
        if (item.value)
            item.value = withUnpairedSurrogatesReplaced(*item.value);
    }
    // One bare empty name writes the same empty query as no items at all.
    if (items == std::vector<QueryItem>{{u"", std::nullopt}})
        items.clear();
    require(again.queryItems() == items, "query items do not round-trip");
}

// The authority's grammar spelt out as a regular expression, the IPv6 forms one by one.
bool matchesAuthorityGrammar(std::string_view text)
{
    static const std::regex grammar = [] {
        const std::string h16 = "[0-9A-Fa-f]{1,4}", pct = "%[0-9A-Fa-f]{2}";
        const std::string octet = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])";
        const std::string ipv4 = octet + "\\." + octet + "\\." + octet + "\\." + octet;
        const std::string ls32 = "(" + h16 + ":" + h16 + "|" + ipv4 + ")";
        // At most n + 1 groups before the "::".
        const auto upTo
            = [&](int n) { return "((" + h16 + ":){0," + std::to_string(n) + "}" + h16 + ")?::"; };
        const std::string forms[] = {
            "(" + h16 + ":){6}" + ls32,
            "::(" + h16 + ":){5}" + ls32,
            upTo(0) + "(" + h16 + ":){4}" + ls32,
            upTo(1) + "(" + h16 + ":){3}" + ls32,
            upTo(2) + "(" + h16 + ":){2}" + ls32,
            upTo(3) + h16 + ":" + ls32,
            upTo(4) + ls32,
            upTo(5) + h16,
            upTo(6),
        };
        std::string ipv6;
        for (const std::string &form : forms)
            ipv6 += (ipv6.empty() ? "(" : "|") + form;
        ipv6 += ")";
        // "-" last in each class, where it stands for itself.
        const std::string unreserved = "A-Za-z0-9._~", subDelimiters = "!$&'()*+,;=";
        const std::string future = "[vV][0-9A-Fa-f]+\\.[" + unreserved + subDelimiters + ":-]+";
        const std::string userinfo = "([" + unreserved + subDelimiters + ":-]|" + pct + ")*";
        const std::string regName = "([" + unreserved + subDelimiters + "-]|" + pct + ")*";
        return std::regex(
            "(" + userinfo + "@)?(\\[(" + ipv6 + "|" + future + ")\\]|" + regName + ")(:[0-9]*)?");
    }();
    return std::regex_match(text.begin(), text.end(), grammar);
}

// Every member of the set is reported, in order, whatever room the caller gives, and the first
// one from any offset is the first one there.
void requireMembersFound(StringView units, const CharacterSet &set, std::size_t capacity)
{
    std::vector<std::size_t> expected, found;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (set.characterIsMember(units[i]))
            expected.push_back(i);
    }
    std::vector<std::size_t> positions(capacity);
    std::size_t scanned = 0;
    do {
        const std::size_t before = scanned;
        const std::size_t count
            = set.findMembers(units, scanned, positions.data(), capacity, scanned);
        require(count <= capacity && (count > 0 || scanned > before || units.empty()),
            "a search for members overflows or stalls");
        found.insert(found.end(), positions.begin(), positions.begin() + count);
    } while (scanned < units.size());
    require(found == expected, "a search misses or invents members");
    for (std::size_t from = 0; from <= units.size(); from += 1 + units.size() / 8) {
        const auto next = std::lower_bound(expected.begin(), expected.end(), from);
        require(
            set.findFirstMember(units, from) == (next == expected.end() ? StringView::npos : *next),
            "the first member found is not the first one");
    }
}

// One item a line, the name up to the first tab.
std::vector<QueryItem> itemsFromUnits(StringView units)
{
    std::vector<QueryItem> items;
    if (units.empty())
        return items;
    for (const StringView line :
        componentsSeparatedByCharactersInSet(units, CharacterSet::newlineCharacterSet())) {
        const std::size_t tab = line.find(u'\t');
        if (tab == StringView::npos)
            items.push_back({String(line), std::nullopt});
        else
            items.push_back({String(line.substr(0, tab)), String(line.substr(tab + 1))});
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    // UTF-8 both ways.
    std::size_t illFormed = 0;
    const String decoded = stringWithUTF8String(bytes);
    require(decoded == referenceDecoded(bytes, illFormed),
        "decoding differs from one U+FFFD per maximal ill-formed subpart");
    const std::string encoded = utf8String(decoded);
    require(illFormed > 0 || encoded == bytes, "well-formed UTF-8 does not round-trip");
    require(stringWithUTF8String(encoded) == decoded, "decoded text does not round-trip");
    // The same bytes as UTF-16 code units.
    String units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const std::string unitsEncoded = utf8String(units);
    require(referenceDecoded(unitsEncoded, illFormed) == withUnpairedSurrogatesReplaced(units)
            && illFormed == 0,
        "encoded UTF-16 is not well-formed UTF-8 of the same text");

    const std::size_t capacity = 16 + (size > 0 ? data[0] % 64 : 0);
    requireMembersFound(units, CharacterSet::newlineCharacterSet(), capacity);
    requireMembersFound(units, CharacterSet::whitespaceAndNewlineCharacterSet(), capacity);

    // The bytes after a first "//" (or all of them) up to a "/", "?" or "#" as an authority;
    // short ones, for the expression.
    std::string_view authority = bytes;
    const std::size_t slashes = bytes.find("//");
    if (slashes != std::string_view::npos
        && bytes.substr(0, slashes).find_first_of("/?#") == std::string_view::npos)
        authority.remove_prefix(slashes + 2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.size() <= 128)
        require(URLComponents::componentsWithString("//" + std::string(authority)).has_value()
                == matchesAuthorityGrammar(authority),
            "an authority is judged otherwise than by its grammar");

    // URL text: what parses is ASCII, composes back to itself and parses the same again.
    const auto parsed = URLComponents::componentsWithString(bytes);
    if (parsed) {
        require(parsed->url().absoluteString() == bytes, "a parsed URL does not compose back");
        require(sameComponents(recomposed(*parsed), *parsed), "parsing again differs");
        // Its query, decoded, encodes to a query that decodes the same.
        if (const auto items = parsed->queryItems()) {
            URLComponents rewritten = *parsed;
            rewritten.setQueryItems(*items);
            require(recomposed(rewritten).queryItems() == items, "decoded query items drift");
        }
    }

    // Arbitrary items, set into whatever parsed or a plain base.
    static const URLComponents plain = *URLComponents::componentsWithString("x:/");
    requireItemsRoundTrip(parsed ? *parsed : plain, itemsFromUnits(units));
    return 0;
}
