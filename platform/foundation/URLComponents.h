// URL text taken apart into its RFC 3986 components and put together again, with the query
// read and written as name=value items.
#pragma once

#include "String.h"
#include "URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct QueryItem
{
    String name;
    std::optional<String> value; // none for an item written without "="

    static QueryItem queryItemWithName(String name, std::optional<String> value)
    {
        return {std::move(name), std::move(value)};
    }
    friend bool operator==(const QueryItem &, const QueryItem &) = default;
};

class URLComponents
{
public:
    // None when the text is not a URL reference by RFC 3986.
    static std::optional<URLComponents> componentsWithString(std::string_view text);
    // The components of a URL as it stands, never resolved against a base.
    static std::optional<URLComponents> componentsWithURL(const URL &url);

    // The query becomes name=value pairs in list order, joined by "&". In names and values the
    // UTF-8 bytes of "&" and of every character that a query does not allow are written as
    // %XX with uppercase hex; "+" and the other allowed characters stay. "=" stays in values,
    // where the first "=" already ends the name, and is escaped in names.
    void setQueryItems(const std::vector<QueryItem> &items);

    // The query split at "&", each item at its first "=", percent-decoded. A "+" stays a "+",
    // and a "%" that does not start a valid escape is kept as it stands. No query, no items.
    std::optional<std::vector<QueryItem>> queryItems() const;

    // The URL composed from the components; an empty authority keeps its "//".
    URL url() const;

    const std::optional<std::string> &scheme() const { return m_scheme; }
    const std::optional<std::string> &percentEncodedAuthority() const { return m_authority; }
    const std::string &percentEncodedPath() const { return m_path; }
    const std::optional<std::string> &percentEncodedQuery() const { return m_query; }
    const std::optional<std::string> &percentEncodedFragment() const { return m_fragment; }

private:
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_authority;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

} // namespace platform
