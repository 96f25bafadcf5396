#include "processor/PluginProcessor.h"
#include "support/ProcessorProbe.h"
#include "support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace quendle::testing;

constexpr double kSampleRate = 48000.0;
constexpr int kLength = 2 * 48000 + 123; // ends with a partial block

struct RenderCase
{
    const char* name;
    int inputChannels;
    int blockSize;
    std::vector<std::pair<const char*, float>> settings; // identifier, value in its own units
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

void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }

juce::File outputFolder()
{
    auto folder = juce::File (QUENDLE_TEST_OUTPUT_DIR).getChildFile ("render_match");
    folder.createDirectory();
    return folder;
}

juce::AudioBuffer<float> makeInput (int channels)
{
    if (channels == 1)
        return makeBuffer ({ makeProgramme (kLength, kSampleRate, 3) });
    return makeBuffer ({ makeProgramme (kLength, kSampleRate, 1), makeProgramme (kLength, kSampleRate, 2) });
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), kSampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
}

/** The same processor class, in this process, set and fed the way quendle_host drives the bundle. */
juce::AudioBuffer<float> renderInProcess (const RenderCase& c, const juce::AudioBuffer<float>& input)
{
    QuendleAudioProcessor processor;
    if (c.inputChannels == 1)
    {
        auto layout = processor.getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
        EXPECT_TRUE (processor.setBusesLayout (layout));
    }

    for (const auto& [id, value] : c.settings)
    {
        setParam (processor, id, value);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;
    }

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (kSampleRate, c.blockSize);
    processor.prepareToPlay (kSampleRate, c.blockSize);

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, c.blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += c.blockSize)
    {
        const int n = juce::jmin (c.blockSize, input.getNumSamples() - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    processor.releaseResources();
    return output;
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
    ASSERT_TRUE (writeFloatWav (inFile, input));
    outFile.deleteFile();

    juce::StringArray command { QUENDLE_HOST_TOOL, "--in", inFile.getFullPathName(), "--out",
                                outFile.getFullPathName(), "--rate", juce::String (kSampleRate, 0),
                                "--block", juce::String (c.blockSize) };
    for (const auto& [id, value] : c.settings)
        command.addArray (juce::StringArray { "--set", juce::String (id) + "=" + juce::String (value) });

    juce::ChildProcess host;
    ASSERT_TRUE (host.start (command)) << command.joinIntoString (" ");
    const auto hostOutput = host.readAllProcessOutput();
    ASSERT_TRUE (host.waitForProcessToFinish (60000));
    ASSERT_EQ (host.getExitCode(), 0u) << hostOutput;
    EXPECT_TRUE (hostOutput.contains ("latency:   " + juce::String (c.expectedLatency) + " samples after prepare"))
        << hostOutput;

    juce::AudioBuffer<float> bundle;
    ASSERT_TRUE (readWav (outFile, bundle));
    const auto direct = renderInProcess (c, input);
    writeFloatWav (folder.getChildFile (juce::String (c.name) + "_in_process.wav"), direct);

    ASSERT_EQ (bundle.getNumChannels(), 2);
    ASSERT_EQ (bundle.getNumSamples(), input.getNumSamples());

    // The render must be real processing, or equality would prove nothing.
    EXPECT_GT (direct.getMagnitude (0, direct.getNumSamples()), 0.01f);
    int changed = 0;
    for (int i = 0; i < input.getNumSamples(); ++i)
        changed += direct.getSample (0, i) != input.getSample (0, i) ? 1 : 0;
    EXPECT_GT (changed, input.getNumSamples() / 2);

    for (int ch = 0; ch < 2; ++ch)
    {
        int mismatches = 0, first = -1;
        float largest = 0.0f;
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

INSTANTIATE_TEST_SUITE_P (HostTool, RenderMatch, ::testing::ValuesIn (renderCases),
                          [] (const ::testing::TestParamInfo<RenderCase>& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
