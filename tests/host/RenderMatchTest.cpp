/*
 * Checks that the host tool's render of the built bundle matches, sample for sample, an in-process
 * render of the processor with the same input, settings, block size and sample rate. For each
 * RenderCase, the tool runs as a child process over a generated programme written to WAV. Its
 * output is read back, the same input is rendered in process, and every sample on both output
 * channels is compared. The rendered files stay in the test output folder so they can be
 * inspected.
 */
#include "InProcessRender.h"
#include "WavFiles.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace quendle::testing;

constexpr double kSampleRate = 48000.0;
// 96123 samples: with blocks of 512 that is 187 full blocks and 379 samples over; with blocks of
// 300 it is 320 full blocks and 123 over.
constexpr int kLength = 2 * 48000 + 123; // ends with a partial block

struct RenderCase
{
    const char* name;
    int inputChannels;
    int blockSize;
    std::vector<std::pair<const char*, float>> settings; // identifier, value in its own units
    // The latency the tool must report after prepare: 49 in the cases that turn HQ on, 0
    // otherwise.
    int expectedLatency;
};

const RenderCase renderCases[] = {
    { "drivesLevelsAndCharacter", 2, 512,
      { { "QNDL_VCA_DRIVE", 7.5f }, { "QNDL_FET_DRIVE", 9.0f }, { "QNDL_MU_LEVEL", -3.0f },
        { "QNDL_CHNL_LEVEL", 0.0f }, { "QNDL_DRY_LEVEL", -2.5f }, { "QNDL_FET_ALL", 1.0f },
        { "QNDL_CHNL_FAST", 1.0f }, { "QNDL_SC_HPF", 120.0f }, { "QNDL_IN_TRIM", 3.0f },
        { "QNDL_OUT_TRIM", -6.0f } },
      0 },
    { "sameWithHq", 2, 512,
      { { "QNDL_VCA_DRIVE", 7.5f }, { "QNDL_FET_DRIVE", 9.0f }, { "QNDL_MU_LEVEL", -3.0f },
        { "QNDL_CHNL_LEVEL", 0.0f }, { "QNDL_DRY_LEVEL", -2.5f }, { "QNDL_FET_ALL", 1.0f },
        { "QNDL_CHNL_FAST", 1.0f }, { "QNDL_SC_HPF", 120.0f }, { "QNDL_IN_TRIM", 3.0f },
        { "QNDL_OUT_TRIM", -6.0f }, { "QNDL_HQ", 1.0f } },
      49 },
    { "monoInOtherSwitchesOddBlocks", 1, 300,
      { { "QNDL_MU_DRIVE", 8.0f }, { "QNDL_CHNL_DRIVE", 2.0f }, { "QNDL_VCA_EASE", 1.0f },
        { "QNDL_MU_TC", 1.0f }, { "QNDL_SC_HPF", 20.0f }, { "QNDL_MUTE_DRY", 1.0f },
        { "QNDL_FET_LEVEL", -60.0f }, { "QNDL_HQ", 1.0f } },
      49 },
};

// Lets the test framework print a case by its name.
void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }

juce::File outputFolder()
{
    auto folder = juce::File (QUENDLE_TEST_OUTPUT_DIR).getChildFile ("render_match");
    folder.createDirectory();
    return folder;
}

juce::AudioBuffer<float> makeInput (int channels)
{
    // Mono gets one programme; stereo gets two with different third arguments, one per channel.
    if (channels == 1)
        return makeBuffer ({ makeProgramme (kLength, kSampleRate, 3) });
    return makeBuffer ({ makeProgramme (kLength, kSampleRate, 1), makeProgramme (kLength, kSampleRate, 2) });
}

// Converts the identifiers to juce::String for the in-process renderer, keeping their order and
// own-unit values.
std::vector<std::pair<juce::String, float>> settingsOf (const RenderCase& c)
{
    std::vector<std::pair<juce::String, float>> settings;
    for (const auto& [id, value] : c.settings)
        settings.emplace_back (id, value);
    return settings;
}

struct RenderMatch : ::testing::TestWithParam<RenderCase>
{
};

TEST_P (RenderMatch, bundleRenderEqualsTheProcessorInProcess)
{
    const auto& c = GetParam();
    const auto folder = outputFolder();
    const auto inFile = folder.getChildFile (juce::String (c.name) + "_in.wav");
    const auto outFile = folder.getChildFile (juce::String (c.name) + "_bundle.wav");

    const auto input = makeInput (c.inputChannels);
    ASSERT_TRUE (quendle::tools::writeFloatWav (inFile, input, kSampleRate));
    // Deletes any earlier output, so a tool run that writes nothing cannot pass on an old file.
    outFile.deleteFile();

    juce::StringArray command { QUENDLE_HOST_TOOL, "--in", inFile.getFullPathName(), "--out",
                                outFile.getFullPathName(), "--rate", juce::String (kSampleRate, 0),
                                "--block", juce::String (c.blockSize) };
    // Each setting becomes "--set id=value" with the value in its own units, for example
    // QNDL_SC_HPF=120.
    for (const auto& [id, value] : c.settings)
        command.addArray (juce::StringArray { "--set", juce::String (id) + "=" + juce::String (value) });

    juce::ChildProcess host;
    ASSERT_TRUE (host.start (command)) << command.joinIntoString (" ");
    const auto hostOutput = host.readAllProcessOutput();
    ASSERT_TRUE (host.waitForProcessToFinish (60000));
    // The tool's printed output is attached to explain a failed exit code or a missing latency
    // line.
    ASSERT_EQ (host.getExitCode(), 0u) << hostOutput;
    EXPECT_TRUE (hostOutput.contains ("latency:   " + juce::String (c.expectedLatency) + " samples after prepare"))
        << hostOutput;

    juce::AudioBuffer<float> bundle;
    double bundleRate = 0.0;
    ASSERT_TRUE (quendle::tools::readWav (outFile, bundle, bundleRate));
    EXPECT_EQ (bundleRate, kSampleRate);

    const auto inProcess = quendle::tools::renderInProcess (settingsOf (c), input, kSampleRate, c.blockSize);
    ASSERT_TRUE (inProcess.error.isEmpty()) << inProcess.error;
    const auto& direct = inProcess.output;
    // Written beside the tool's render for inspection only; the result of the write is not
    // checked.
    quendle::tools::writeFloatWav (folder.getChildFile (juce::String (c.name) + "_in_process.wav"), direct, kSampleRate);

    // The tool must write stereo even from a mono input, and exactly as many samples as the input,
    // partial last block included.
    ASSERT_EQ (bundle.getNumChannels(), 2);
    ASSERT_EQ (bundle.getNumSamples(), input.getNumSamples());

    // The render must be real processing, or equality would prove nothing.
    EXPECT_GT (direct.getMagnitude (0, direct.getNumSamples()), 0.01f);
    int changed = 0;
    // Counts the channel 0 samples that differ from the input; more than half must differ, so a
    // pass-through would fail.
    for (int i = 0; i < input.getNumSamples(); ++i)
        changed += direct.getSample (0, i) != input.getSample (0, i) ? 1 : 0;
    EXPECT_GT (changed, input.getNumSamples() / 2);

    for (int ch = 0; ch < 2; ++ch)
    {
        int mismatches = 0, first = -1;
        float largest = 0.0f;
        // Keeps the number of differing samples, the first index and the largest difference, so a
        // failure shows where the renders part and by how much.
        for (int i = 0; i < bundle.getNumSamples(); ++i)
        {
            const float a = bundle.getSample (ch, i), b = direct.getSample (ch, i);
            if (a != b)
            {
                if (first < 0)
                    first = i;
                ++mismatches;
                largest = juce::jmax (largest, std::abs (a - b));
            }
        }
        EXPECT_EQ (mismatches, 0) << "channel " << ch << ": first at sample " << first << ", largest difference "
                                  << largest;
    }
}

// Each instance is named after its case, for example
// HostTool/RenderMatch.bundleRenderEqualsTheProcessorInProcess/sameWithHq.
INSTANTIATE_TEST_SUITE_P (HostTool, RenderMatch, ::testing::ValuesIn (renderCases),
                          [] (const ::testing::TestParamInfo<RenderCase>& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
