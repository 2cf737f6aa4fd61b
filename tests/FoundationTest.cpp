// UTF-8 conversion, the two character sets, and splitting, trimming and joining.
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/LargeBufferAllocator.h"
#include "platform/foundation/String.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <new>

using namespace platform;

namespace {

// Allocates and frees one block and names the result, so that a table can compare outcomes as
// text. The handler for std::bad_array_new_length must come first: it derives from std::bad_alloc,
// whose handler would otherwise catch both.
template <typename Allocator> std::string allocationOutcome(std::size_t count)
{
    Allocator allocator;
    try {
        allocator.deallocate(allocator.allocate(count), count);
        return "a block";
    } catch (const std::bad_array_new_length &) {
        return "std::bad_array_new_length";
    } catch (const std::bad_alloc &) {
        return "std::bad_alloc";
    }
}

// An element larger than a character, 16 bytes where size_t has 8, which is what the divisions by
// 16 in the allocator cases count on.
struct Pair
{
    std::size_t first, second;
};

} // namespace

TEST(Utf8, DecodesAndReplacesEachIllFormedSubpart)
{
    // A valid beginning of a sequence is replaced as a whole, so E2 82 gives one replacement. C0
    // can start nothing, ED cannot be followed by A0, nor F4 by 90; there each byte is replaced by
    // itself, giving two, three and four. The text with a NUL is built with an explicit length, as
    // it would otherwise end at the NUL.
    const struct
    {
        std::string utf8;
        String expected;
    } cases[] = {
        {"plain", u"plain"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xF0\x9F\x8E\x89", u"\U0001F389"},
        {"\xFF", u"\uFFFD"},
        {"a\xE2\x82", u"a\uFFFD"}, // truncated three-byte sequence: one replacement
        {"\xC0\x80", u"\uFFFD\uFFFD"}, // overlong NUL
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {std::string("a\0b", 3), String(u"a\0b", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stringWithUTF8String(c.utf8), c.expected) << c.utf8;
}

TEST(Utf8, EncodesUnpairedSurrogatesAsReplacementCharacter)
{
    EXPECT_EQ(utf8String(u"Caf\u00E9 \U0001F389"), "Caf\xC3\xA9 \xF0\x9F\x8E\x89");
    EXPECT_EQ(utf8String(String(1, char16_t(0xD83C)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf8String(u"x" + String(1, char16_t(0xDF89))), "x\xEF\xBF\xBD");
    // A low surrogate before a high one is two unpaired halves.
    EXPECT_EQ(utf8String(String{char16_t(0xDF89), char16_t(0xD83C)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CharacterSets, HoldExactlyTheirMembers)
{
    const String newlines = u"\n\v\f\r\u0085\u2028\u2029";
    const String spaces = u"\t \u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
                          u"\u2008\u2009\u200A\u202F\u205F\u3000";
    const CharacterSet &newlineSet = CharacterSet::newlineCharacterSet();
    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    int newlineCount = 0, trimCount = 0;
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and keep the loop from
    // ending.
    for (unsigned c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<char16_t>(c);
        const bool isNewline = newlines.find(unit) != String::npos;
        const bool isSpace = spaces.find(unit) != String::npos;
        EXPECT_EQ(newlineSet.characterIsMember(unit), isNewline) << std::hex << c;
        EXPECT_EQ(trimSet.characterIsMember(unit), isNewline || isSpace) << std::hex << c;
        newlineCount += newlineSet.characterIsMember(unit);
        trimCount += trimSet.characterIsMember(unit);
    }
    // Checks the totals against plain numbers, so that a character missing from both a set and the
    // literal above is noticed. The 18 are the tab and 17 spaces.
    EXPECT_EQ(newlineCount, 7);
    EXPECT_EQ(trimCount, 7 + 18);
    // Characters easily taken for white space, such as the zero width space and the byte order
    // mark, which must survive trimming.
    for (char16_t notMember : {u'\u200B', u'\uFEFF', u'\u180E', u'\u0000', u'\u001F'})
        EXPECT_FALSE(trimSet.characterIsMember(notMember)) << std::hex << int(notMember);
}

TEST(StringOperations, SplitKeepsEveryPieceTrimTouchesOnlyTheEnds)
{
    const CharacterSet &newlines = CharacterSet::newlineCharacterSet();
    // There is one piece more than there are breaks, so an empty text still gives one empty piece.
    // CR LF counts as two breaks with an empty piece between them: three breaks in the next text,
    // four pieces.
    EXPECT_EQ(componentsSeparatedByCharactersInSet(u"", newlines), std::vector<StringView>{u""});
    EXPECT_EQ(componentsSeparatedByCharactersInSet(u"a\r\nb\n", newlines),
        (std::vector<StringView>{u"a", u"", u"b", u""}));

    const CharacterSet &trimSet = CharacterSet::whitespaceAndNewlineCharacterSet();
    EXPECT_EQ(stringByTrimmingCharactersInSet(u" \t a  b \u3000", trimSet), u"a  b");
    EXPECT_EQ(stringByTrimmingCharactersInSet(u" \t ", trimSet), u"");

    // Separators go between items, empty ones included: no item or one item gives none, three
    // items give two.
    EXPECT_EQ(componentsJoinedByString({}, u"\n"), u"");
    EXPECT_EQ(componentsJoinedByString({u"a"}, u"\n"), u"a");
    EXPECT_EQ(componentsJoinedByString({u"a", u"", u"b"}, u"\n"), u"a\n\nb");
}

TEST(StringOperations, SplitFindsBreaksAtEveryPositionOfABlock)
{
    // Breaks are searched in blocks; put them at every offset, in the tail, and side by side.
    const CharacterSet &newlines = CharacterSet::newlineCharacterSet();
    // Lengths up to 40 give texts shorter than a block as well as texts that leave a tail of
    // varying size.
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char16_t lineBreak : {u'\n', u'\r', u'\u2029', u'\u0085'}) {
                String text(length, u'\u00E9');
                text[at] = lineBreak;
                // A second, different break right behind the first must yield an empty piece
                // between them, except where the first is the last unit.
                if (at + 1 < length)
                    text[at + 1] = u'\v';
                // The expected pieces come from a plain scan, one unit at a time. For é, LF, VT, é
                // that is "é", an empty piece and "é"; the remainder after the last break is added
                // even when it is empty.
                std::vector<StringView> expected;
                std::size_t start = 0;
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (newlines.characterIsMember(text[i])) {
                        expected.push_back(StringView(text).substr(start, i - start));
                        start = i + 1;
                    }
                }
                expected.push_back(StringView(text).substr(start));
                ASSERT_EQ(componentsSeparatedByCharactersInSet(text, newlines), expected)
                    << "length " << length << ", break at " << at;
            }
        }
    }
}

TEST(StringOperations, FindMembersReportsEveryMemberWhateverItsRoom)
{
    String text;
    // Gaps of 0 to 18 units shift the pairs of line feeds against any block boundary. The 200
    // members far exceed the 16 positions, so several calls are needed.
    for (int i = 0; i < 100; ++i)
        text += u"\n\n" + String(std::size_t(i % 19), u'x');
    const CharacterSet &newlines = CharacterSet::newlineCharacterSet();
    std::vector<std::size_t> found;
    std::size_t positions[16], scanned = 0;
    do {
        // The variable scanned goes in as the place to start and comes back as the place reached,
        // so the next call resumes there without losing or repeating a member when the positions
        // run out.
        const std::size_t count = newlines.findMembers(text, scanned, positions, 16, scanned);
        found.insert(found.end(), positions, positions + count);
    } while (scanned < text.size());
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            expected.push_back(i);
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(newlines.findFirstMember(u"abc"), StringView::npos);
    // The result counts from the start of the text, not from the 5 where the search begins.
    EXPECT_EQ(newlines.findFirstMember(String(37, u'x') + u"\u2028", 5), 37u);
}

TEST(StringList, HoldsCopiesAndPiecesInOrder)
{
    StringList list{u"one", u"", u"three"};
    list.push_back(u"four");
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], u"");
    EXPECT_EQ(list.back(), u"four");
    // 3 + 0 + 5 + 4 units; nothing is counted for separators.
    EXPECT_EQ(list.totalLength(), 12u);

    const String source = u"  alpha  beta ";
    StringList pieces(source);
    // The arguments are start and length within the source: "alpha" takes units 2 to 6 and "beta"
    // 9 to 12.
    pieces.appendPiece(2, 5);
    pieces.appendPiece(9, 4);
    EXPECT_EQ(pieces, (StringList{u"alpha", u"beta"}));
    EXPECT_NE(pieces, (StringList{u"alpha", u"bet"}));
    // The same units in the same order, but as one item: equality has to compare where items end
    // as well as their contents.
    EXPECT_NE(pieces, (StringList{u"alphabeta"}));
    EXPECT_EQ(componentsJoinedByString(pieces, u"\n"), u"alpha\nbeta");
}

TEST(LargeBufferAllocator, RefusesWhatTheStandardAllocatorRefuses)
{
    // Counts whose size in bytes, or its round-up to whole huge pages, wraps around. As for
    // std::allocator: std::bad_array_new_length where the size does not fit in a size_t, and
    // std::bad_alloc for any other block larger than the largest pointer difference. The rule is
    // the reference, not a library's allocator, whose unused block an optimiser may elide.
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    constexpr std::size_t largest = std::numeric_limits<std::ptrdiff_t>::max();
    const std::string tooLong = "std::bad_array_new_length", tooLarge = "std::bad_alloc";
    // With a 64-bit size_t, most / 2 + 1 units of char16_t are 2^63, or 2^64 bytes, which wraps to
    // 0 and is too long. largest / 2 + 1 are 2^62, or 2^63 bytes, which fits but is one byte above
    // the largest difference and so too large. The counts of Pair follow the same pattern with 16
    // bytes each.
    const struct
    {
        const char *type;
        std::size_t count;
        // A plain function pointer lets one table hold allocators of different element types.
        std::string (*outcome)(std::size_t);
        std::string expected;
    } cases[] = {
        {"char", most, allocationOutcome<LargeBufferAllocator<char>>, tooLarge},
        {"char", most - (std::size_t{1} << 20), allocationOutcome<LargeBufferAllocator<char>>,
            tooLarge},
        {"char", largest + 1, allocationOutcome<LargeBufferAllocator<char>>, tooLarge},
        {"char16_t", most, allocationOutcome<LargeBufferAllocator<char16_t>>, tooLong},
        {"char16_t", most / 2 + 1, allocationOutcome<LargeBufferAllocator<char16_t>>, tooLong},
        {"char16_t", largest / 2 + 1, allocationOutcome<LargeBufferAllocator<char16_t>>, tooLarge},
        {"Pair", most / 16 + 1, allocationOutcome<LargeBufferAllocator<Pair>>, tooLong},
        {"Pair", most / 16, allocationOutcome<LargeBufferAllocator<Pair>>, tooLarge},
        {"Pair", largest / 16 + 1, allocationOutcome<LargeBufferAllocator<Pair>>, tooLarge},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.outcome(c.count), c.expected) << c.count << " of " << c.type;
}

TEST(LargeBufferAllocator, GivesWholeBlocksSmallAndHuge)
{
    LargeBufferAllocator<char16_t> allocator;
    // Nothing, a few bytes, and enough for huge pages with a part page at the end.
    for (std::size_t count : {std::size_t{0}, std::size_t{3}, (std::size_t{2} << 20) + 1}) {
        char16_t *block = allocator.allocate(count);
        ASSERT_NE(block, nullptr);
        // With a count of zero there is nothing to write, and count - 1 would wrap around.
        if (count > 0) {
            // Writes to the whole block, so that memory missing anywhere in it would be touched;
            // two bytes of 0xAB read back as the unit 0xABAB in either byte order.
            std::memset(block, 0xAB, count * sizeof(char16_t));
            EXPECT_EQ(block[0], 0xABAB);
            EXPECT_EQ(block[count - 1], 0xABAB);
        }
        allocator.deallocate(block, count);
    }
}
