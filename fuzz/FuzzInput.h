#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace quendle::fuzzing
{
/** The bytes as text, converted the way the service turns a received body into text. */
inline juce::String receivedText (const uint8_t* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.write (data, size);
    return out.toUTF8();
}

/** The bytes as text, converted the way a file's contents are loaded as text. */
inline juce::String loadedText (const uint8_t* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.write (data, size);
    return out.toString();
}

/** Stops the run so that the fuzzer records the input: an accepted value broke a rule. */
inline void require (bool holds)
{
    if (! holds)
        __builtin_trap();
}
} // namespace quendle::fuzzing
