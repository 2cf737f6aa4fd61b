// An ordered list of strings that owns all their text in one buffer. Reading gives views into
// the list, valid while the list lives and is not appended to. One buffer makes a list a few
// allocations instead of one a string, and a list of pieces of one text takes that text in a
// single copy.
#pragma once

#include "LargeBufferAllocator.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StringList
{
public:
    StringList() = default;
    StringList(std::initializer_list<std::u16string_view> strings);
    // An empty list holding its own copy of `source`, whose pieces appendPiece() then adds
    // without copying them again.
    explicit StringList(std::u16string_view source);

    void reserve(std::size_t count) { m_spans.reserve(count); }
    // Copies the string in at the end.
    void push_back(std::u16string_view string);
    // Adds the piece of the source text (see above) that starts at `position`.
    void appendPiece(std::size_t position, std::size_t length)
    {
        m_spans.push_back({position, length});
        m_totalLength += length;
    }

    std::size_t size() const { return m_spans.size(); }
    bool empty() const { return m_spans.empty(); }
    std::u16string_view operator[](std::size_t index) const
    {
        return std::u16string_view(m_text).substr(m_spans[index].start, m_spans[index].length);
    }
    std::u16string_view front() const { return (*this)[0]; }
    std::u16string_view back() const { return (*this)[size() - 1]; }
    // The code units of all strings together.
    std::size_t totalLength() const { return m_totalLength; }
    // The bytes the list has allocated for its text and its index.
    std::size_t allocatedBytes() const
    {
        return (m_text.capacity() + 1) * sizeof(char16_t) + m_spans.capacity() * sizeof(Span);
    }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::u16string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::u16string_view;

        const_iterator() = default;
        std::u16string_view operator*() const { return (*m_list)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_index;
            return old;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        friend class StringList;
        const_iterator(const StringList *list, std::size_t index)
            : m_list(list)
            , m_index(index)
        { }
        const StringList *m_list = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = std::u16string_view;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The same strings in the same order, code unit for code unit.
    friend bool operator==(const StringList &a, const StringList &b);

private:
    struct Span
    {
        std::size_t start;
        std::size_t length;
    };
    std::basic_string<char16_t, std::char_traits<char16_t>, LargeBufferAllocator<char16_t>> m_text;
    std::vector<Span, LargeBufferAllocator<Span>> m_spans;
    std::size_t m_totalLength = 0;
};

// For test failure messages: the list as UTF-8, one quoted string per element.
std::ostream &operator<<(std::ostream &out, const StringList &list);

} // namespace platform
