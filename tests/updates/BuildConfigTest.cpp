/*
 * Table tests for how each plug-in wrapper type maps to the update feed's format name, both
 * directly and through buildConfig, and for how a system name is packed into a version number.
 */
#include "updates/BuildConfig.h"

#include <gtest/gtest.h>

using juce::AudioProcessor;

TEST (UpdateBuildConfig, EachWrapperGivesItsFeedFormatAndOthersNone)
{
    // Only VST3, AU, AAX and Standalone have a feed format; every other wrapper listed, including
    // AUv3 and Undefined, must give the empty string.
    const std::pair<AudioProcessor::WrapperType, const char*> cases[] = {
        { AudioProcessor::wrapperType_VST3, "VST3" },
        { AudioProcessor::wrapperType_AudioUnit, "AU" },
        { AudioProcessor::wrapperType_AAX, "AAX" },
        { AudioProcessor::wrapperType_Standalone, "Standalone" },
        { AudioProcessor::wrapperType_AudioUnitv3, "" },
        { AudioProcessor::wrapperType_VST, "" },
        { AudioProcessor::wrapperType_LV2, "" },
        { AudioProcessor::wrapperType_Unity, "" },
        { AudioProcessor::wrapperType_Undefined, "" },
    };
    for (const auto& [wrapper, format] : cases)
    {
        EXPECT_EQ (kvl::updates::formatOfWrapper (wrapper), format) << format;
        EXPECT_EQ (kvl::updates::buildConfig (wrapper).client.format, format) << format;
    }
}

TEST (UpdateBuildConfig, TheSystemVersionIsTheTextAfterTheLastBlank)
{
    // Only the text after the last blank counts, packed two digits per part: "14.5.1" gives 140501
    // and "11" gives 110000. A trailing blank, text without digits, or empty text gives -1.
    const std::pair<const char*, int> cases[] = {
        { "Mac OSX 14.5.1", 140501 },
        { "macOS 11", 110000 },
        { "11.2", 110200 },
        { "Linux", -1 },
        { "Mac OSX 14.5 ", -1 },
        { "", -1 },
    };
    for (const auto& [name, packed] : cases)
        EXPECT_EQ (kvl::updates::systemVersionOf (name), packed) << name;
}
