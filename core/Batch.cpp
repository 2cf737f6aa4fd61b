// The batch read piece by piece.
#include "Batch.h"

#include "platform/foundation/CharacterSet.h"

namespace core {

using namespace platform;

Batch::Batch(std::size_t maximumCount, std::size_t maximumJoinedLength)
    : m_maximumCount(maximumCount)
    , m_maximumJoinedLength(maximumJoinedLength)
{ }

bool Batch::append(StringView piece)
{
    const CharacterSet &newlines = CharacterSet::newlineCharacterSet();
    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    for (const char16_t c : piece) {
        if (m_exceeded)
            return false;
        if (newlines.characterIsMember(c))
            endLine();
        else if (trimSet.characterIsMember(c))
            appendTrimmable(c);
        else
            appendVisible(c);
    }
    return !m_exceeded;
}

void Batch::appendVisible(char16_t c)
{
    // A new title: one more than the count allows is over it, whatever its length.
    if (m_line.empty() && m_titles.size() == m_maximumCount) {
        m_exceeded = true;
        return;
    }
    if (m_trailingPastLimit) {
        m_exceeded = true;
        return;
    }
    m_line += m_trailing;
    m_trailing.clear();
    m_line += c;
    m_exceeded = joinedLengthBeforeLine() + m_line.size() > m_maximumJoinedLength;
}

void Batch::appendTrimmable(char16_t c)
{
    if (m_line.empty())
        return; // before the title: trimmed
    // One more visible character after this run must still fit for the run to matter.
    if (joinedLengthBeforeLine() + m_line.size() + m_trailing.size() < m_maximumJoinedLength)
        m_trailing += c;
    else
        m_trailingPastLimit = true;
}

void Batch::endLine()
{
    if (!m_line.empty())
        m_titles.push_back(m_line);
    m_line.clear();
    m_trailing.clear();
    m_trailingPastLimit = false;
}

StringList Batch::titles() const
{
    StringList result = m_titles;
    if (!m_line.empty())
        result.push_back(m_line);
    return result;
}

} // namespace core
