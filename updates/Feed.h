#pragma once

#include "updates/Release.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kvl::updates
{
/** The packed form M * 10000 + m * 100 + p of a version text "M", "M.m" or "M.m.p" (each part one or
    two digits), or -1 for any other text. */
int osVersion (const juce::String& text);

/** The published releases of a valid feed document in document order, or no value when anything in the
    document breaks the feed's rules: one bad entry rejects the whole document. */
std::optional<std::vector<Release>> parseFeed (const juce::String& body, const juce::String& productId);
} // namespace kvl::updates
