/*
 * Pins down quilm::Theme as a plain record. A default-constructed Theme and the two presets must
 * hold exactly the colour and finish values in the tables, and the record's size and field offsets
 * are fixed. The file also checks that FontOptions converts to a font of the given height and
 * style, and that it draws real glyphs from a DejaVu Sans typeface without a display.
 */
#include "widgets/FontOptions.h"
#include "widgets/Theme.h"

#include <gtest/gtest.h>

using quilm::Theme;

namespace
{
// A pointer to member lets one loop read the same colour from the default Theme and from both
// presets.
struct ColourField
{
    const char* name;
    juce::Colour Theme::*field;
    juce::uint32 flatCream, midnight;
};

// Every colour is transparent black in a default-constructed record.
const ColourField kColourFields[] {
    { "background", &Theme::background, 0xffd6d3c9, 0xff0e1420 },
    { "backgroundBottom", &Theme::backgroundBottom, 0xffd6d3c9, 0xff141e30 },
    { "outline", &Theme::outline, 0xffb8b4a6, 0xff243048 },
    { "face", &Theme::face, 0xffe4e1d6, 0xff3a4a68 },
    { "faceShadow", &Theme::faceShadow, 0xffb0ac9e, 0xff060a12 },
    { "text", &Theme::text, 0xff3a372f, 0xffaabed7 },
    { "textDim", &Theme::textDim, 0xff7a7669, 0xff5a6c88 },
    { "textStrong", &Theme::textStrong, 0xff2c2a24, 0xff8ab0d4 },
    { "accent", &Theme::accent, 0xff4a7a8c, 0xff8ab0d4 },
    { "meterNormal", &Theme::meterNormal, 0xff639922, 0xff58d878 },
    { "meterWarn", &Theme::meterWarn, 0xffc99a5b, 0xffe8b850 },
    { "meterHot", &Theme::meterHot, 0xffd9534f, 0xffe85848 },
    { "meterWell", &Theme::meterWell, 0xffbebaae, 0xff1a2233 },
    { "meterUnlit", &Theme::meterUnlit, 0xff3a372f, 0xff2a2620 },
};

// Same scheme as ColourField, for the float finish values, with a default value as well as the two
// presets.
struct FloatField
{
    const char* name;
    float Theme::*field;
    float byDefault, flatCream, midnight;
};

const FloatField kFloatFields[] {
    { "panelTexture", &Theme::panelTexture, 0.045f, 0.0f, 0.045f },
    { "knobBrightness", &Theme::knobBrightness, 1.0f, 1.0f, 1.0f },
    { "knobTexture", &Theme::knobTexture, 1.0f, 1.0f, 1.0f },
    { "gloss", &Theme::gloss, 1.0f, 1.0f, 1.0f },
};
} // namespace

TEST (Theme, DefaultAndPresetsHoldTheirColours)
{
    const Theme byDefault, cream = Theme::flatCream(), night = Theme::midnight();

    for (const auto& f : kColourFields)
    {
        SCOPED_TRACE (f.name);
        EXPECT_EQ ((byDefault.*f.field).getARGB(), 0x00000000u);
        EXPECT_EQ ((cream.*f.field).getARGB(), f.flatCream);
        EXPECT_EQ ((night.*f.field).getARGB(), f.midnight);
    }
}

TEST (Theme, DefaultAndPresetsHoldTheirFinishValues)
{
    const Theme byDefault, cream = Theme::flatCream(), night = Theme::midnight();

    for (const auto& f : kFloatFields)
    {
        SCOPED_TRACE (f.name);
        EXPECT_FLOAT_EQ (byDefault.*f.field, f.byDefault);
        EXPECT_FLOAT_EQ (cream.*f.field, f.flatCream);
        EXPECT_FLOAT_EQ (night.*f.field, f.midnight);
    }
}

// The static_assert fails the build, not the run. The offsets pin background to slot 0,
// panelTexture to slot 5, meterUnlit to slot 14 and gloss to slot 17, and 18 fields of 4 bytes
// give 72 bytes.
TEST (Theme, IsAPlainRecordOfEighteenFourByteFieldsInOrder)
{
    static_assert (std::is_trivially_copyable_v<Theme>);
    EXPECT_EQ (sizeof (Theme), 18 * 4u);
    EXPECT_EQ (offsetof (Theme, background), 0u);
    EXPECT_EQ (offsetof (Theme, panelTexture), 5 * 4u);
    EXPECT_EQ (offsetof (Theme, meterUnlit), 14 * 4u);
    EXPECT_EQ (offsetof (Theme, gloss), 17 * 4u);
}

TEST (Theme, CreamIsLightAndMidnightIsDark)
{
    // Widgets choose their light or dark drawing variants from this.
    EXPECT_GT (Theme::flatCream().background.getPerceivedBrightness(), 0.5f);
    EXPECT_LT (Theme::midnight().background.getPerceivedBrightness(), 0.5f);
}

TEST (FontOptions, BecomesTheFontOfItsHeightAndStyle)
{
    // FontOptions converts to juce::Font by assignment here, and through toFont below.
    const juce::Font bold = quilm::FontOptions (7.5f, juce::Font::bold);
    EXPECT_FLOAT_EQ (bold.getHeight(), 7.5f);
    EXPECT_TRUE (bold.isBold());

    const auto plain = quilm::FontOptions (9.0f).toFont();
    EXPECT_FLOAT_EQ (plain.getHeight(), 9.0f);
    EXPECT_FALSE (plain.isBold());

    // withHeight and withStyle return changed options, which toFont then turns into a font.
    const auto changed = quilm::FontOptions (9.0f).withHeight (11.0f).withStyle (juce::Font::bold).toFont();
    EXPECT_FLOAT_EQ (changed.getHeight(), 11.0f);
    EXPECT_TRUE (changed.isBold());
}

TEST (FontOptions, DrawsRealGlyphsInDejaVuSansWithoutADisplay)
{
    const juce::Font font = quilm::FontOptions (11.0f, juce::Font::bold);
    // Without a typeface, the name and width checks below would have nothing to read.
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    EXPECT_TRUE (font.getTypefacePtr()->getName().startsWith ("DejaVu Sans")) << font.getTypefacePtr()->getName();
    // Five bold capitals at height 11 must measure wider than 20 pixels.
    EXPECT_GT (font.getStringWidthFloat ("DRIVE"), 20.0f);

    juce::Image image (juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setFont (font);
        g.setColour (juce::Colours::black);
        g.drawText ("DRIVE", image.getBounds(), juce::Justification::centred, false);
    }

    // Counts pixels more than half opaque out of the 60 × 20 = 1200 in the image.
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    // Bold capitals leave ink; a typeface without outlines would leave none.
    EXPECT_GT (inked, 60);
    // More than 600 inked pixels would mean over half the image is covered, more than the text can
    // account for.
    EXPECT_LT (inked, 600);
}
