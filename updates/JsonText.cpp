/*
 * Checks text from outside the program with a strict scanner, hands only text it accepts to the
 * framework's parser, and then rebuilds the parsed value so that UTF-16 surrogate halves become
 * single characters. parseJson runs these three steps in that order. The scanner rejects nesting
 * deeper than kMaxJsonDepth, integer parts above the 64-bit maximum, exponents with many digits
 * and malformed UTF-8, so the lenient parser never sees such input. joinSurrogatePairs walks
 * strings, arrays and objects recursively. Any rejection along the way gives a void var.
 */
#include "updates/JsonText.h"

#include <cstring>

namespace kvl::updates
{
namespace
{
/** Checks that bytes are one JSON value and nothing else, before the framework's lenient parser sees
    them: that parser recurses once per nesting level and reads numbers into a 64-bit integer and an int
    exponent without overflow checks, so hostile text must be bounded first. Accepts "\a", which the
    framework's own writer emits. */
class StrictJsonCheck
{
public:
    StrictJsonCheck (const char* text, size_t size) : pos (text), end (text + size) {}

    // Whitespace may surround the single value. Anything left after it, such as a second value,
    // fails because pos must reach end exactly.
    bool isOneValue()
    {
        skipWhitespace();
        // Depth starts at 0, so the outermost object or array counts as level 1.
        if (! value (0))
            return false;
        skipWhitespace();
        return pos == end;
    }

private:
    // Integer parts beyond this overflow the framework's accumulator; exponents of more significant
    // digits overflow its int.
    static constexpr const char* kLargestIntegerPart = "9223372036854775807";
    // Leading zeros of an exponent are not counted: "1e00005" has one significant digit and
    // passes.
    static constexpr size_t kMaxExponentDigits = 4;

    const char* pos;
    const char* end;

    // Bytes are read as unsigned, so lead bytes from 0x80 up compare as 128 to 255. The -1 at the
    // end is below 0x20, so it also ends strings as invalid.
    int peek() const { return pos < end ? (unsigned char) *pos : -1; }
    bool take (char c)
    {
        if (peek() != (unsigned char) c)
            return false;
        ++pos;
        return true;
    }
    bool takeWord (const char* word)
    {
        const auto length = std::strlen (word);
        // The length test comes first so memcmp never reads past end; a word cut off by the end of
        // the text fails.
        if ((size_t) (end - pos) < length || std::memcmp (pos, word, length) != 0)
            return false;
        pos += length;
        return true;
    }
    static bool isDigit (int c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit (int c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    void skipWhitespace()
    {
        // Only the four JSON whitespace characters count; any other, such as a form feed, fails at
        // the next token.
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++pos;
    }

    bool value (int depth)
    {
        switch (peek())
        {
            // The level rises on entering each object or array, which bounds this checker's own
            // recursion as well as the parser's.
            case '{': return container (depth + 1, '}', true);
            case '[': return container (depth + 1, ']', false);
            case '"': return string();
            case 't': return takeWord ("true");
            case 'f': return takeWord ("false");
            case 'n': return takeWord ("null");
            // Anything else, the end of the text (-1) included, goes to number(), which fails
            // unless a number starts here.
            default:  return number();
        }
    }

    /** An object (keyed) or an array, from its opening bracket to close. */
    bool container (int depth, char close, bool keyed)
    {
        // With a limit of 64, sixty-four nested arrays pass and the sixty-fifth opening bracket
        // fails before it is consumed.
        if (depth > kMaxJsonDepth)
            return false;
        ++pos;
        skipWhitespace();
        // An empty container closes at once. After a comma the loop demands another member, so a
        // trailing comma before the close fails.
        if (take (close))
            return true;
        for (;;)
        {
            skipWhitespace();
            if (keyed && ! key())
                return false;
            if (! value (depth))
                return false;
            skipWhitespace();
            if (take (close))
                return true;
            if (! take (','))
                return false;
        }
    }

    bool key()
    {
        // peek is tested first because string() steps over the first byte without looking at it.
        if (peek() != '"' || ! string())
            return false;
        skipWhitespace();
        if (! take (':'))
            return false;
        skipWhitespace();
        return true;
    }

    bool string()
    {
        // Steps over the opening quote that the caller has already seen.
        ++pos;
        for (;;)
        {
            const int c = peek();
            // Raw control characters are not allowed inside JSON strings, and the -1 at the end
            // makes an unterminated string fail here.
            if (c < 0x20) // also the end of the text
                return false;
            if (c == '"')
            {
                ++pos;
                return true;
            }
            if (c == '\\')
            {
                if (! escape())
                    return false;
            }
            else if (c >= 0x80)
            {
                if (! utf8Sequence())
                    return false;
            }
            else
            {
                ++pos;
            }
        }
    }

    bool escape()
    {
        ++pos;
        const int c = peek();
        if (c < 0)
            return false;
        ++pos;
        // The set includes 'a', which the framework's writer emits; every other escape letter
        // except 'u' fails.
        if (std::strchr ("\"\\/bfnrta", c) != nullptr)
            return true;
        if (c != 'u')
            return false;
        // Exactly four hex digits are required. Each digit is tested before pos moves past it, and
        // -1 at the end is not a hex digit.
        for (int i = 0; i < 4; ++i, ++pos)
            if (! isHexDigit (peek()))
                return false;
        return true;
    }

    /** One well-formed UTF-8 character of two to four bytes: no overlong forms, no encoded surrogates,
        nothing above U+10FFFF. */
    bool utf8Sequence()
    {
        const int lead = peek();
        int count = 0;
        // The second byte's bounds exclude overlong forms (E0 needs A0 to BF, F0 needs 90 to BF),
        // surrogates (ED stops at 9F) and code points above U+10FFFF (F4 stops at 8F). C0, C1 and
        // F5 and above are rejected as leads.
        int low = 0x80, high = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)      count = 1;
        else if (lead == 0xe0)                 { count = 2; low = 0xa0; }
        else if (lead == 0xed)                 { count = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) count = 2;
        else if (lead == 0xf0)                 { count = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) count = 3;
        else if (lead == 0xf4)                 { count = 3; high = 0x8f; }
        else
            return false;
        ++pos;
        for (int i = 0; i < count; ++i)
        {
            const int c = peek();
            // Only the first continuation byte has the narrowed range; later ones may be any 80 to
            // BF. For example, ED A0 80 fails because A0 is above 9F.
            if (c < (i == 0 ? low : 0x80) || c > (i == 0 ? high : 0xbf))
                return false;
            ++pos;
        }
        return true;
    }

    bool number()
    {
        take ('-');
        const char* const integerStart = pos;
        // A leading zero may not be followed by another digit, so "01" fails while "0" and "0.5"
        // pass.
        if (take ('0'))
        {
            if (isDigit (peek()))
                return false;
        }
        else
        {
            if (! isDigit (peek()))
                return false;
            while (isDigit (peek()))
                ++pos;
        }
        // Measured on the digits alone, without the sign and before any fraction, so negative
        // parts are held to the same bound.
        if (! integerPartFits (integerStart, (size_t) (pos - integerStart)))
            return false;

        if (take ('.'))
        {
            if (! isDigit (peek()))
                return false;
            while (isDigit (peek()))
                ++pos;
        }
        if (take ('e') || take ('E'))
        {
            // The sign is optional: if take('+') fails, take('-') is tried.
            if (! take ('+'))
                take ('-');
            if (! isDigit (peek()))
                return false;
            while (peek() == '0')
                ++pos;
            size_t significant = 0;
            while (isDigit (peek()))
            {
                ++pos;
                ++significant;
            }
            if (significant > kMaxExponentDigits)
                return false;
        }
        return true;
    }

    static bool integerPartFits (const char* digits, size_t count)
    {
        const size_t largest = std::strlen (kLargestIntegerPart);
        // Digit strings of equal length compare by value byte by byte. "9223372036854775807"
        // passes, "9223372036854775808" fails, and any 20-digit part fails on length.
        return count < largest || (count == largest && std::memcmp (digits, kLargestIntegerPart, count) <= 0);
    }
};

bool isHighSurrogate (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate (juce::juce_wchar c)  { return c >= 0xdc00 && c <= 0xdfff; }

// A surrogate half in the framework's UTF-8 is a three-byte sequence led by 0xED.
bool mayHoldSurrogates (const juce::String& text)
{
    // strchr converts 0xed to char, so it finds that raw byte. Other characters led by 0xED only
    // cost a rebuild; on a miss the text is returned as it is.
    return std::strchr (text.toRawUTF8(), 0xed) != nullptr;
}
} // namespace

juce::var parseJson (const juce::String& text)
{
    // The byte count bounds the check, so the scanner covers the whole text exactly as the
    // framework stores it.
    if (! StrictJsonCheck (text.toRawUTF8(), text.getNumBytesAsUTF8()).isOneValue())
        return {};
    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return {};
    return joinSurrogatePairs (parsed);
}

juce::String joinSurrogatePairs (const juce::String& text)
{
    if (! mayHoldSurrogates (text))
        return text;

    constexpr juce::juce_wchar replacement = 0xfffd;
    // The stream is sized to the input because joining never lengthens text. Two three-byte halves
    // become one four-byte character, and a lone half becomes U+FFFD, also three bytes.
    juce::MemoryOutputStream joined ((size_t) text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // *p peeks without advancing; at the end it is 0, which is not a low half. For example,
        // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (isHighSurrogate (c) && isLowSurrogate (*p))
        {
            const auto low = p.getAndAdvance();
            joined.appendUTF8Char (0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00));
        }
        else
        {
            // A high half with no low half after it, or a low half alone, becomes U+FFFD; every
            // other character is copied.
            joined.appendUTF8Char (isHighSurrogate (c) || isLowSurrogate (c) ? replacement : c);
        }
    }
    return joined.toUTF8();
}

juce::var joinSurrogatePairs (const juce::var& value)
{
    if (value.isString())
        return joinSurrogatePairs (value.toString());

    // Arrays are rebuilt element by element into a new array rather than changed in place.
    if (const auto* elements = value.getArray())
    {
        juce::Array<juce::var> joined;
        joined.ensureStorageAllocated (elements->size());
        for (const auto& element : *elements)
            joined.add (joinSurrogatePairs (element));
        return joined;
    }

    if (auto* object = value.getDynamicObject())
    {
        // A new object receives each joined name and value. Names that become equal after joining
        // (two lone halves both turn into U+FFFD) leave only the later value, because setProperty
        // replaces.
        auto joined = new juce::DynamicObject();
        for (const auto& property : object->getProperties())
            joined->setProperty (juce::Identifier (joinSurrogatePairs (property.name.toString())),
                                 joinSurrogatePairs (property.value));
        return juce::var (joined);
    }

    // Numbers, booleans and void come back unchanged.
    return value;
}
} // namespace kvl::updates
