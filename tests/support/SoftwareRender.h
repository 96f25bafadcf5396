#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Painting into ARGB images with the framework's software renderer, as a host window would, for
    pictures, pixel checks and benchmarks. */
namespace quendle::testing
{
using PaintRoutine = std::function<void (juce::Graphics&)>;

/** Clears the image to backdrop and paints the routine into it, scaled by scale. */
inline void paintIntoImage (juce::Image& image, const PaintRoutine& paint, float scale = 1.0f,
                            juce::Colour backdrop = juce::Colours::transparentBlack)
{
    image.clear (image.getBounds(), backdrop);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
}

/** A new width x height picture (in the routine's units; the image is scale times larger). */
inline juce::Image renderImage (int width, int height, const PaintRoutine& paint, float scale = 1.0f,
                                juce::Colour backdrop = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * scale)),
                       juce::jmax (1, juce::roundToInt ((float) height * scale)), true, juce::SoftwareImageType());
    paintIntoImage (image, paint, scale, backdrop);
    return image;
}

/** The component at its current size, painted as the framework paints it (children included). */
inline juce::Image renderComponent (juce::Component& component, float scale = 1.0f,
                                    juce::Colour backdrop = juce::Colours::transparentBlack)
{
    return renderImage (component.getWidth(), component.getHeight(),
                        [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, scale,
                        backdrop);
}

/** Writes a PNG file, creating its folder; false when it cannot be written. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace quendle::testing
