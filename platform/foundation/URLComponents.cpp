// RFC 3986 parsing and composition, and the query-item encoding.
#include "URLComponents.h"

#include <algorithm>

namespace platform {

namespace {

// Parses a URL reference into its parts, puts the parts back together, and converts query items to
// and from the query text. The parser takes scheme, authority, path, query and fragment off the
// front of the text in that order, checks each with the predicates below and gives up at the first
// bad one. Parts are stored still escaped, so url() gives back an accepted text unchanged; only
// queryItems() decodes. An absent part and an empty one are kept apart throughout.
bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
bool isPathCharacter(char c)
{
    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@';
}

// Expects a character that passed isHexDigit(). Setting bit 0x20 turns upper case into lower, so
// "F" and "f" both give 15.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Whether every character is allowed by the predicate or starts a well-formed %XX escape.
template <typename Allowed> bool isWellFormed(std::string_view text, Allowed allowed)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // An escape cut off by the end of the text is malformed too: "%4" fails, "%41" passes.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!allowed(text[i])) {
            return false;
        }
    }
    return true;
}

bool isQueryCharacter(char c)
{
    return isPathCharacter(c) || c == '/' || c == '?';
}

// True for empty text, so the callers check the length themselves.
bool isHexDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), isHexDigit);
}

bool isDecimalOctet(std::string_view s)
{
    // At most three digits, so the value below stays under 1000 and cannot overflow.
    if (s.empty() || s.size() > 3 || !std::all_of(s.begin(), s.end(), isDigit))
        return false;
    if (s.size() > 1 && s[0] == '0') // "0" alone, never a leading zero
        return false;
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value <= 255;
}

bool isIPv4Address(std::string_view s)
{
    for (int octet = 0; octet < 3; ++octet) {
        const std::size_t dot = s.find('.');
        if (dot == std::string_view::npos || !isDecimalOctet(s.substr(0, dot)))
            return false;
        s.remove_prefix(dot + 1);
    }
    // Whatever follows the third dot must be one octet; a fourth dot fails here, as it is no
    // digit.
    return isDecimalOctet(s);
}

// The 16-bit pieces in a run of 1 to 4 hex digit groups joined by single colons, an IPv4
// address at its end counting as two when it may hold one; 0 for no text, -1 for anything else.
int ipv6Pieces(std::string_view s, bool mayEndInIPv4)
{
    if (s.empty())
        return 0;
    for (int pieces = 0;; ++pieces) {
        const std::size_t colon = s.find(':');
        const std::string_view group = s.substr(0, colon);
        const bool isGroup = !group.empty() && group.size() <= 4 && isHexDigits(group);
        // An empty group before a colon fails here, which also rejects a second "::" in the text
        // after the first.
        if (colon != std::string_view::npos && !isGroup)
            return -1;
        if (colon == std::string_view::npos) {
            if (isGroup)
                return pieces + 1;
            return mayEndInIPv4 && isIPv4Address(group) ? pieces + 2 : -1;
        }
        s.remove_prefix(colon + 1);
    }
}

// Eight pieces, or fewer with one "::" standing for at least one more.
bool isIPv6Address(std::string_view s)
{
    const std::size_t gap = s.find("::");
    if (gap == std::string_view::npos)
        return ipv6Pieces(s, true) == 8;
    // An IPv4 address may stand only at the very end, so the part before the gap may not hold one.
    const int before = ipv6Pieces(s.substr(0, gap), false);
    const int after = ipv6Pieces(s.substr(gap + 2), true);
    // At most 7, because "::" stands for at least one piece. "::1" gives 0 and 1 and passes; eight
    // groups plus a "::" do not.
    return before >= 0 && after >= 0 && before + after <= 7;
}

// "v", a version in hex, ".", then at least one unreserved, sub-delimiter or ":".
bool isIPvFuture(std::string_view s)
{
    if (s.empty() || (s[0] | 0x20) != 'v')
        return false;
    const std::size_t dot = s.find('.');
    // The dot must be at index 2 or later to leave a version digit after the "v", and something
    // must follow it: "v1.a" passes, "v.a" and "v1." do not.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == s.size())
        return false;
    return isHexDigits(s.substr(1, dot - 1))
        && std::all_of(s.begin() + dot + 1, s.end(),
            [](char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; });
}

// [ userinfo "@" ] host [ ":" port ], the host an IP literal in brackets or a registered name
// (which covers IPv4 addresses), the port digits only and possibly none.
bool isValidAuthority(std::string_view authority)
{
    // Splits at the first "@"; a second one lands in the host or port, where it is not allowed.
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (!isWellFormed(authority.substr(0, at),
                [](char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; }))
            return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    // The brackets are handled before any search for the port, since an IPv6 address has colons of
    // its own.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view literal = authority.substr(1, close - 1);
        if (!isIPv6Address(literal) && !isIPvFuture(literal))
            return false;
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority[0] != ':')
            return false;
        // Skips the colon if there is one: "[::1]:80" leaves "80", and "[::1]" leaves an empty
        // port.
        port = authority.substr(std::min<std::size_t>(1, authority.size()));
    } else {
        const std::size_t colon = authority.find(':');
        if (!isWellFormed(authority.substr(0, colon),
                [](char c) { return isUnreserved(c) || isSubDelimiter(c); }))
            return false;
        if (colon != std::string_view::npos)
            port = authority.substr(colon + 1);
    }
    return std::all_of(port.begin(), port.end(), isDigit);
}

bool isValidScheme(std::string_view s)
{
    if (s.empty() || !isAlpha(s[0]))
        return false;
    for (char c : s) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

enum class QueryPart { Name, Value };

// Encodes the UTF-8 bytes, not the UTF-16 units, so U+00E9 becomes "%C3%A9". "%" and "#" are not
// query characters and are escaped as well.
void appendEncoded(std::string &out, const String &text, QueryPart part)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : utf8String(text)) {
        // "&" would end the item and the first "=" ends the name, so both are escaped in a name; a
        // value may keep its "=". Name "a=b" becomes "a%3Db".
        const bool keep = isQueryCharacter(c) && c != '&' && !(part == QueryPart::Name && c == '=');
        if (keep) {
            out.push_back(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0xF]);
        }
    }
}

String percentDecoded(std::string_view text)
{
    // Gathers all bytes before decoding UTF-8, because one character may span several escapes:
    // "%C3%A9" is a single U+00E9.
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1])
            && isHexDigit(text[i + 2])) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            // Skips the digits just used, so nothing is decoded twice: "%2541" gives "%41". "+" is
            // copied as it is, not turned into a space.
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return stringWithUTF8String(bytes);
}

} // namespace

std::optional<URLComponents> URLComponents::componentsWithString(std::string_view text)
{
    URLComponents components;
    std::string_view rest = text;

    // Only the first delimiter counts: "a/b:c" meets "/" first and has no scheme, while "1a:b" is
    // rejected for a bad one.
    const std::size_t colon = rest.find_first_of(":/?#");
    if (colon != std::string_view::npos && rest[colon] == ':') {
        // A colon before any "/", "?" or "#" ends a scheme; a relative reference may not
        // hold one in its first segment.
        if (!isValidScheme(rest.substr(0, colon)))
            return std::nullopt;
        components.m_scheme = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Without a delimiter the search gives npos, which min() turns into the end of the text.
        // The authority stops before "/", so a path after it is empty or starts with "/".
        const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        const std::string_view authority = rest.substr(0, end);
        if (!isValidAuthority(authority))
            return std::nullopt;
        components.m_authority = std::string(authority);
        rest.remove_prefix(end);
    }

    const std::size_t pathEnd = std::min(rest.find_first_of("?#"), rest.size());
    const std::string_view path = rest.substr(0, pathEnd);
    if (!isWellFormed(path, [](char c) { return isPathCharacter(c) || c == '/'; }))
        return std::nullopt;
    components.m_path = std::string(path);
    rest.remove_prefix(pathEnd);

    if (rest.starts_with('?')) {
        const std::size_t end = std::min(rest.find('#'), rest.size());
        // For "?a#b" `end` is 2, so the query is "a" and "#b" is left for the fragment.
        const std::string_view query = rest.substr(1, end - 1);
        if (!isWellFormed(query, isQueryCharacter))
            return std::nullopt;
        components.m_query = std::string(query);
        rest.remove_prefix(end);
    }

    if (rest.starts_with('#')) {
        // Takes all that is left; "/" and "?" are allowed in it, a second "#" is not.
        const std::string_view fragment = rest.substr(1);
        if (!isWellFormed(fragment, isQueryCharacter))
            return std::nullopt;
        components.m_fragment = std::string(fragment);
    }
    return components;
}

std::optional<URLComponents> URLComponents::componentsWithURL(const URL &url)
{
    return componentsWithString(url.absoluteString());
}

// Replaces the whole query. An item without a value is written without "=", one with an empty
// value as "a=". An empty list leaves an empty query, not an absent one, so url() still writes the
// "?".
void URLComponents::setQueryItems(const std::vector<QueryItem> &items)
{
    std::string query;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            query.push_back('&');
        appendEncoded(query, items[i].name, QueryPart::Name);
        if (items[i].value) {
            query.push_back('=');
            appendEncoded(query, *items[i].value, QueryPart::Value);
        }
    }
    m_query = std::move(query);
}

std::optional<std::vector<QueryItem>> URLComponents::queryItems() const
{
    if (!m_query)
        return std::nullopt;
    std::vector<QueryItem> items;
    // Splitting empty text would give one item with an empty name, so it is answered as no items.
    if (m_query->empty())
        return items;
    std::string_view rest = *m_query;
    while (true) {
        // Splits before decoding, so that an escaped "&" or "=" stays part of its name or value.
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        // The first "=" divides the item: "a=b=c" has the value "b=c". "a=1&b&c=" gives "1" for a,
        // no value for b and an empty one for c.
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            items.push_back({percentDecoded(item), std::nullopt});
        else
            items.push_back(
                {percentDecoded(item.substr(0, equals)), percentDecoded(item.substr(equals + 1))});
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

URL URLComponents::url() const
{
    std::string text;
    if (m_scheme)
        text += *m_scheme + ':';
    // Tests presence, not emptiness, so the "//" of an empty authority and a bare "?" or "#"
    // survive.
    if (m_authority)
        text += "//" + *m_authority;
    text += m_path;
    if (m_query)
        text += '?' + *m_query;
    if (m_fragment)
        text += '#' + *m_fragment;
    return URL(std::move(text));
}

} // namespace platform
