// RFC 3986 parsing and composition, and the query-item encoding.
#include "URLComponents.h"

namespace platform {

namespace {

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

void appendEncoded(std::string &out, const String &text, QueryPart part)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : utf8String(text)) {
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
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1])
            && isHexDigit(text[i + 2])) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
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
        const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        const std::string_view authority = rest.substr(0, end);
        if (!isWellFormed(
                authority, [](char c) { return isPathCharacter(c) || c == '[' || c == ']'; }))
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
        const std::string_view query = rest.substr(1, end - 1);
        if (!isWellFormed(query, isQueryCharacter))
            return std::nullopt;
        components.m_query = std::string(query);
        rest.remove_prefix(end);
    }

    if (rest.starts_with('#')) {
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
    if (m_query->empty())
        return items;
    std::string_view rest = *m_query;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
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
