#pragma once

#include <juce_core/juce_core.h>

namespace kvl::updates
{
/** Deepest nesting of arrays and objects that parseJson accepts. */
constexpr int kMaxJsonDepth = 64;

/** Parses text from outside the program: strict JSON syntax (as the framework's writer produces it),
    nesting at most kMaxJsonDepth, integers within 64 bits, well-formed UTF-8; escaped surrogate pairs
    become one character. Returns a void var when the text is not such JSON, so callers test the kind
    they expect (isObject). */
juce::var parseJson (const juce::String& text);

/** The text with each UTF-16 surrogate pair that the framework's parser decoded half by half joined into
    one character; a lone half becomes U+FFFD. */
juce::String joinSurrogatePairs (const juce::String& text);

/** The value with joinSurrogatePairs applied to every string and property name, at every level. */
juce::var joinSurrogatePairs (const juce::var& value);
} // namespace kvl::updates
