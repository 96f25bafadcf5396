#pragma once

#include "support/SoftwareRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quendle::pictures
{
/** Collects named pictures of the widget kit, writes each as <name>.png and all of them on one
    captioned contact sheet. */
class PictureBook
{
public:
    /** A finished image. name becomes the file name: lower case, digits and dashes. */
    void add (const juce::String& name, const juce::Image& image, const juce::String& caption = {});

    /** A paint routine rendered with the software renderer into a width x height picture, scale
        times larger in pixels, on backdrop. */
    void add (const juce::String& name, int width, int height, const testing::PaintRoutine& paint,
              const juce::String& caption = {}, float scale = 1.0f,
              juce::Colour backdrop = juce::Colours::transparentBlack);

    /** A component at its current size, painted with its children. */
    void add (const juce::String& name, juce::Component& component, const juce::String& caption = {},
              float scale = 1.0f, juce::Colour backdrop = juce::Colours::transparentBlack);

    int size() const noexcept { return static_cast<int> (pictures.size()); }

    /** Writes every picture and "contact-sheet.png" into folder; returns an error text, empty on
        success. */
    juce::String writeAll (const juce::File& folder) const;

    /** All pictures as thumbnails in a grid, each captioned with its name and caption. */
    juce::Image contactSheet() const;

private:
    struct Picture
    {
        juce::String name, caption;
        juce::Image image;
    };
    std::vector<Picture> pictures;
};
} // namespace quendle::pictures
