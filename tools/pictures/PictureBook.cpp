/*
 * Holds named, captioned images and writes them as PNG files plus a grid that shows them all.
 * Every add overload ends in the first, which appends to pictures; the paint and component forms
 * render their image at once. writeAll checks every name and image before writing anything, then
 * writes each picture and finally the sheet built by contactSheet.
 */
#include "PictureBook.h"

#include <set>

namespace quendle::pictures
{
namespace
{
// Most thumbnails per row of the contact sheet.
constexpr int kColumns = 4;
constexpr int kThumbWidth = 300, kThumbHeight = 200; // a thumbnail fits this box, never enlarged
constexpr int kCaptionHeight = 30, kGap = 12;

// Names become file names, so only lower-case letters, digits and dashes pass, and the empty name
// fails.
bool isFileName (const juce::String& name)
{
    return name.isNotEmpty() && name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-");
}

juce::Rectangle<int> fitted (juce::Rectangle<int> box, const juce::Image& image)
{
    // The smallest of 1 and the two axis ratios keeps the aspect and never enlarges: a 960 by 540
    // image in the 300 by 200 box scales by 0.3125 to 300 by 169.
    const auto scale = juce::jmin (1.0, (double) box.getWidth() / image.getWidth(),
                                   (double) box.getHeight() / image.getHeight());
    // At least one pixel each way, so a very thin image still gets an area.
    const auto w = juce::jmax (1, juce::roundToInt (image.getWidth() * scale));
    const auto h = juce::jmax (1, juce::roundToInt (image.getHeight() * scale));
    return juce::Rectangle<int> (w, h).withCentre (box.getCentre());
}
} // namespace

void PictureBook::add (const juce::String& name, const juce::Image& image, const juce::String& caption)
{
    pictures.push_back ({ name, caption, image });
}

void PictureBook::add (const juce::String& name, int width, int height, const testing::PaintRoutine& paint,
                       const juce::String& caption, float scale, juce::Colour backdrop)
{
    add (name, testing::renderImage (width, height, paint, scale, backdrop), caption);
}

void PictureBook::add (const juce::String& name, juce::Component& component, const juce::String& caption,
                       float scale, juce::Colour backdrop)
{
    add (name, testing::renderComponent (component, scale, backdrop), caption);
}

juce::String PictureBook::writeAll (const juce::File& folder) const
{
    std::set<juce::String> names;
    for (const auto& p : pictures)
    {
        // "contact-sheet" is reserved because the sheet is written under that name after the
        // pictures.
        if (! isFileName (p.name) || p.name == "contact-sheet")
            return "bad picture name \"" + p.name + "\"";
        // insert reports false for a name already seen, which catches duplicates.
        if (! names.insert (p.name).second)
            return "two pictures named \"" + p.name + "\"";
        if (! p.image.isValid())
            return "picture \"" + p.name + "\" is empty";
    }

    // Only reached once every picture passed the checks above, so a bad entry leaves no files
    // written.
    for (const auto& p : pictures)
        if (! testing::writePng (p.image, folder.getChildFile (p.name + ".png")))
            return "cannot write " + folder.getChildFile (p.name + ".png").getFullPathName();

    const auto sheet = folder.getChildFile ("contact-sheet.png");
    if (! testing::writePng (contactSheet(), sheet))
        return "cannot write " + sheet.getFullPathName();
    return {};
}

juce::Image PictureBook::contactSheet() const
{
    // An empty book still gets a one-cell sheet.
    const auto count = juce::jmax (1, size());
    const auto columns = juce::jmin (kColumns, count);
    // Rounds up: 30 pictures in 4 columns need 8 rows, giving a 1260 by 1948 sheet.
    const auto rows = (count + columns - 1) / columns;
    const auto cellWidth = kThumbWidth + kGap, cellHeight = kThumbHeight + kCaptionHeight + kGap;

    juce::Image sheet (juce::Image::ARGB, columns * cellWidth + kGap, rows * cellHeight + kGap, true,
                       juce::SoftwareImageType());
    juce::Graphics g (sheet);
    // Mid grey, so light and dark pictures both stand out from it.
    g.fillAll (juce::Colour (0xff7f7f7f));

    for (int i = 0; i < size(); ++i)
    {
        const auto& p = pictures[(size_t) i];
        const auto cell = juce::Rectangle<int> (kGap + (i % columns) * cellWidth, kGap + (i / columns) * cellHeight,
                                                kThumbWidth, kThumbHeight + kCaptionHeight);
        const auto area = fitted (cell.withHeight (kThumbHeight), p.image);

        g.setColour (juce::Colour (0xff6a6a6a));
        // Fills the whole thumbnail box, so small or transparent pictures still show their cell.
        g.fillRect (cell.withHeight (kThumbHeight));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (p.image, area.toFloat());

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        // Name on the first 14 px line under the thumbnail, caption on the next; both end in an
        // ellipsis when too wide.
        g.drawText (p.name, cell.withTrimmedTop (kThumbHeight + 2).withHeight (14), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xffe8e8e8));
        g.setFont (juce::Font (11.0f));
        g.drawText (p.caption, cell.withTrimmedTop (kThumbHeight + 16).withHeight (14), juce::Justification::centredLeft,
                    true);
    }
    return sheet;
}
} // namespace quendle::pictures
