// A batch read from its text piece by piece, only as far as the batch limits let it go.
#pragma once

#include "platform/foundation/String.h"

#include <cstddef>

namespace core {

// The titles of a text, exactly as `titles` extracts them, read from consecutive pieces of the
// text, and a stop as soon as they exceed a limit: at the first title past `maximumCount`, or at
// the first character that takes the titles joined by line feeds past `maximumJoinedLength` code
// units. An answer thus never costs more than the limits' worth of titles, however long the text.
class Batch
{
public:
    Batch(std::size_t maximumCount, std::size_t maximumJoinedLength);

    // Takes the next piece of the text. False once the titles exceed a limit: no later piece can
    // change that, and the rest of the text need not be read.
    bool append(platform::StringView piece);

    // Whether the titles read so far exceed a limit.
    bool exceedsLimits() const { return m_exceeded; }

    // The titles of the text read so far, its end taken as the end of its last line; the whole
    // list only while the titles are within the limits.
    platform::StringList titles() const;

private:
    // The joined length of the titles so far, with the line feed before the line being read.
    std::size_t joinedLengthBeforeLine() const
    {
        return m_titles.empty() ? 0 : m_titles.totalLength() + m_titles.size();
    }
    void appendVisible(char16_t c);
    void appendTrimmable(char16_t c);
    void endLine();

    std::size_t m_maximumCount;
    std::size_t m_maximumJoinedLength;
    platform::StringList m_titles;
    // The line being read, from its first character outside the trim set to its last one, and the
    // trim-set characters after that, which belong to the title only if more of it follows. The
    // trailing run is kept only as far as a title could still reach within the length limit.
    platform::String m_line;
    platform::String m_trailing;
    bool m_trailingPastLimit = false;
    bool m_exceeded = false;
};

} // namespace core
