#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quilm
{
/** A font request: height and style flags (juce::Font::bold and the like) in the default sans-serif
    typeface. It turns into the juce::Font the framework draws with, so it can be passed straight to
    Graphics::setFont or Label::setFont. */
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (float height, int styleFlags = juce::Font::plain) noexcept
        : fontHeight (height), flags (styleFlags)
    {
    }

    [[nodiscard]] FontOptions withHeight (float height) const noexcept { return FontOptions (height, flags); }
    [[nodiscard]] FontOptions withStyle (int styleFlags) const noexcept { return FontOptions (fontHeight, styleFlags); }

    float getHeight() const noexcept { return fontHeight; }
    int getStyleFlags() const noexcept { return flags; }

    juce::Font toFont() const { return juce::Font (fontHeight, flags); }
    operator juce::Font() const { return toFont(); }

private:
    float fontHeight = 15.0f;
    int flags = juce::Font::plain;
};
} // namespace quilm
