/*
 * Loads the built plug-in bundle as a hosted instance and checks what a VST3 host sees of it: its
 * description and buses, its parameters in order followed by the wrapper's bypass, which channel
 * layouts it accepts, latency reporting as HQ changes, state save and restore, and sample-exact
 * bypass. Rows of ExpectedParameter give each parameter's identifier, name and own-unit range, and
 * the normalised values the host exchanges are worked out from them. The HostedQuendle fixture
 * loads a fresh instance for each test and releases its resources afterwards. HostedBypass builds
 * on it to feed audio blocks and compare the output with a delayed copy of the input.
 */
#include "HostSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
using namespace quendle::testing;

// One row per parameter in host order; a row's position in the table is the hosted parameter index
// the tests compare it with.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, skew; // own-unit range of a float parameter
    float defaultValue;      // in its own units; 0 or 1 for a switch
    bool automatable = true;

    // Gives the default as the host sees it, in 0..1. A switch's 0 or 1 is already normalised; a
    // float goes through a NormalisableRange with no interval. For Out Trim, (-4 + 24) / 36 gives
    // about 0.556. For SC HPF, the proportion (80 - 20) / 230, about 0.261, is raised to the skew
    // 0.3, giving about 0.668.
    float defaultNormalised() const
    {
        if (isSwitch)
            return defaultValue;
        return juce::NormalisableRange<float> (start, end, 0.0f, skew).convertTo0to1 (defaultValue);
    }
};

// Order matters because row i is checked against hosted parameter i. Rows that leave out the last
// field are automatable; only HQ sets it to false.
const ExpectedParameter expectedParameters[] = {
    { "QNDL_IN_TRIM", "In Trim", false, -12.0f, 12.0f, 1.0f, 0.0f },
    { "QNDL_OUT_TRIM", "Out Trim", false, -24.0f, 12.0f, 1.0f, -4.0f },
    { "QNDL_SC_HPF", "SC HPF", false, 20.0f, 250.0f, 0.3f, 80.0f },
    { "QNDL_IN", "In", true, 0, 1, 1, 1.0f },
    { "QNDL_HQ", "HQ", true, 0, 1, 1, 0.0f, false },
    { "QNDL_DRY_LEVEL", "Dry", false, -60.0f, 6.0f, 1.0f, 0.0f },
    { "QNDL_VCA_LEVEL", "VCA", false, -60.0f, 6.0f, 1.0f, -6.0f },
    { "QNDL_MU_LEVEL", "MU", false, -60.0f, 6.0f, 1.0f, -6.0f },
    { "QNDL_FET_LEVEL", "FET", false, -60.0f, 6.0f, 1.0f, -6.0f },
    { "QNDL_CHNL_LEVEL", "CHNL", false, -60.0f, 6.0f, 1.0f, -6.0f },
    { "QNDL_VCA_DRIVE", "QNDL_VCA_DRIVE", false, 0.0f, 10.0f, 1.0f, 5.0f },
    { "QNDL_MU_DRIVE", "QNDL_MU_DRIVE", false, 0.0f, 10.0f, 1.0f, 5.0f },
    { "QNDL_FET_DRIVE", "QNDL_FET_DRIVE", false, 0.0f, 10.0f, 1.0f, 5.0f },
    { "QNDL_CHNL_DRIVE", "QNDL_CHNL_DRIVE", false, 0.0f, 10.0f, 1.0f, 5.0f },
    { "QNDL_VCA_EASE", "VCA Ease", true, 0, 1, 1, 0.0f },
    { "QNDL_MU_TC", "MU TC", true, 0, 1, 1, 0.0f },
    { "QNDL_FET_ALL", "FET All", true, 0, 1, 1, 0.0f },
    { "QNDL_CHNL_FAST", "CHNL Fast", true, 0, 1, 1, 0.0f },
    { "QNDL_SOLO_VCA", "QNDL_SOLO_VCA", true, 0, 1, 1, 0.0f },
    { "QNDL_SOLO_MU", "QNDL_SOLO_MU", true, 0, 1, 1, 0.0f },
    { "QNDL_SOLO_FET", "QNDL_SOLO_FET", true, 0, 1, 1, 0.0f },
    { "QNDL_SOLO_CHNL", "QNDL_SOLO_CHNL", true, 0, 1, 1, 0.0f },
    { "QNDL_MUTE_DRY", "QNDL_MUTE_DRY", true, 0, 1, 1, 0.0f },
    { "QNDL_MUTE_VCA", "QNDL_MUTE_VCA", true, 0, 1, 1, 0.0f },
    { "QNDL_MUTE_MU", "QNDL_MUTE_MU", true, 0, 1, 1, 0.0f },
    { "QNDL_MUTE_FET", "QNDL_MUTE_FET", true, 0, 1, 1, 0.0f },
    { "QNDL_MUTE_CHNL", "QNDL_MUTE_CHNL", true, 0, 1, 1, 0.0f },
};
// The wrapper appends its bypass after these, so the hosted list has one more entry than this
// count.
constexpr int numOwnParameters = (int) std::size (expectedParameters);

// The VST3 interface carries normalised values as doubles; floats come back within this.
constexpr float normalisedTolerance = 1.0e-6f;

// Fixture that loads a separate instance of the built plug-in for each test, so parameter and
// state changes never carry over from one test to the next.
struct HostedQuendle : ::testing::Test
{
    void SetUp() override
    {
        plugin = loadBuiltPlugin();
        // A fatal failure in SetUp stops the test body from running, but TearDown still runs; that
        // is why TearDown checks for null.
        ASSERT_NE (plugin, nullptr) << "cannot load " << builtBundle().getFullPathName();
        // Only the own parameters plus the wrapper's bypass may be present. parameter(i) and
        // setAll rely on the first numOwnParameters indices being the table's rows.
        ASSERT_EQ (plugin->getParameters().size(), numOwnParameters + 1);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // The index is not checked, so callers keep it below numOwnParameters + 1.
    juce::HostedAudioProcessorParameter& parameter (int index) { return *plugin->getHostedParameter (index); }
    // Found by identifier rather than by position, so it does not depend on the table's order.
    juce::HostedAudioProcessorParameter& hq() { return *findHostedParameter (*plugin, "QNDL_HQ"); }

    void processBlock (int numSamples = 512)
    {
        // Two channels of silence and no MIDI: tests call this only so that the processor runs its
        // audio-thread path, and never inspect the output.
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    /** Sets the plug-in's own parameters, in host order, to these normalised values. */
    void setAll (const std::vector<float>& normalised)
    {
        // normalised must hold at least numOwnParameters values. Entry i goes to index i in table
        // order, and each set notifies the host as an automation change would.
        for (int i = 0; i < numOwnParameters; ++i)
            parameter (i).setValueNotifyingHost (normalised[(size_t) i]);
    }

    std::vector<float> hostedValues()
    {
        std::vector<float> values;
        // Reads values back in the same order setAll writes them, so the two vectors compare
        // element by element.
        for (int i = 0; i < numOwnParameters; ++i)
            values.push_back (parameter (i).getValue());
        return values;
    }

    /** Every float at the same fraction of its travel; switches flipped or at their defaults. */
    static std::vector<float> testValues (float fraction, bool flipSwitches)
    {
        std::vector<float> values;
        for (auto& expected : expectedParameters)
        {
            // For HQ, whose default is 0, flipping gives 1 and turns HQ on; for In, whose default
            // is 1, flipping gives 0.
            if (expected.isSwitch)
                values.push_back (flipSwitches ? 1.0f - expected.defaultValue : expected.defaultValue);
            else
                values.push_back (fraction);
        }
        return values;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

void expectValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // An ASSERT returns only from this helper, so after a size mismatch the calling test goes on;
    // the loop never runs over vectors of different sizes.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], normalisedTolerance) << expectedParameters[i].id;
}

TEST_F (HostedQuendle, describesItselfAndItsBuses)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Quendle");
    EXPECT_EQ (description.manufacturerName, "Wendmoor");
    EXPECT_EQ (description.version, "1.0.2");
    EXPECT_EQ (description.category, "Fx|Dynamics");

    // Asserted so that the getBus calls below never dereference a bus that is not there.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST_F (HostedQuendle, listsItsParametersInOrderThenTheWrappersBypass)
{
    for (int i = 0; i < numOwnParameters; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto& hosted = parameter (i);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (hosted.getName (128), expected.name);
        EXPECT_EQ (hosted.getParameterID(), vst3IdFor (expected.id));
        EXPECT_EQ (hosted.isAutomatable(), expected.automatable);
        // On a freshly loaded instance, both the reported default and the current value must equal
        // the computed default.
        EXPECT_NEAR (hosted.getDefaultValue(), expected.defaultNormalised(), normalisedTolerance);
        EXPECT_NEAR (hosted.getValue(), expected.defaultNormalised(), normalisedTolerance);

        // Switches must report two steps; float parameters must be continuous.
        if (expected.isSwitch)
            EXPECT_EQ (hosted.getNumSteps(), 2);
        else
            EXPECT_FALSE (hosted.isDiscrete());

        // Text in the parameter's own units is how quendle_host sets values.
        const auto defaultText = juce::String (expected.defaultValue);
        // For Out Trim, the text "-4" must map back to about 0.556.
        EXPECT_NEAR (hosted.getValueForText (defaultText), expected.defaultNormalised(), normalisedTolerance);
    }

    // The wrapper's bypass comes right after the own parameters and starts off, at 0.
    EXPECT_EQ (parameter (numOwnParameters).getName (128), "Bypass");
    EXPECT_NEAR (parameter (numOwnParameters).getValue(), 0.0f, normalisedTolerance);
}

// Disabled buses are not in the table: a VST3 host switches buses off with activateBus, which the
// framework's wrapper always grants (it then feeds the processor silence), so through VST3 only
// speaker arrangements can be refused.
TEST_F (HostedQuendle, acceptsOnlyMonoAndStereoWithoutFoldingStereoToMono)
{
    using Set = juce::AudioChannelSet;
    // Each case sets the main input and output bus to a pair and says whether the processor must
    // accept it.
    const struct
    {
        const char* label;
        Set in, out;
        bool supported;
    } cases[] = {
        { "mono -> mono", Set::mono(), Set::mono(), true },
        { "mono -> stereo", Set::mono(), Set::stereo(), true },
        { "stereo -> stereo", Set::stereo(), Set::stereo(), true },
        { "stereo -> mono", Set::stereo(), Set::mono(), false },
        { "quadraphonic -> quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "stereo -> quadraphonic", Set::stereo(), Set::quadraphonic(), false },
        { "LCR -> stereo", Set::createLCR(), Set::createLCR(), false },
        { "stereo -> LCR", Set::stereo(), Set::createLCR(), false },
        { "mono -> 5.1", Set::mono(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case starts from the current layout and replaces only the main buses.
        // checkBusesLayoutSupported only answers and does not apply the layout, so the cases
        // cannot affect each other.
        auto layout = plugin->getBusesLayout();
        layout.getChannelSet (true, 0) = c.in;
        layout.getChannelSet (false, 0) = c.out;
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST_F (HostedQuendle, reportsTheOversamplerLatencyOnlyWithHqOn)
{
    const struct
    {
        float hqValue;
        // An HQ value of 0 must leave the latency at 0; a value of 1 must give the oversampler's
        // 49 samples.
        int latency;
    } cases[] = { { 0.0f, 0 }, { 1.0f, 49 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hqValue);
        // Releases before changing HQ, so each case is prepared afresh with the new switch value
        // already in place.
        plugin->releaseResources();
        hq().setValueNotifyingHost (c.hqValue);
        plugin->prepareToPlay (48000.0, 512);
        // settledLatency is given the expected value, and its result must equal that value.
        EXPECT_EQ (settledLatency (*plugin, c.latency), c.latency);
    }
}

TEST_F (HostedQuendle, learnsOfAnHqChangeWhileProcessingFromTheMessageThread)
{
    plugin->prepareToPlay (48000.0, 512);
    processBlock();
    ASSERT_EQ (settledLatency (*plugin, 0), 0);

    // Turns HQ on while the instance is prepared, then runs a block so the audio thread sees the
    // change.
    hq().setValueNotifyingHost (1.0f);
    processBlock();
    // The processor only triggers the report on the audio thread; nothing has run the message loop yet.
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (settledLatency (*plugin, 49), 49);

    // Turning HQ back off must bring the reported latency back to 0 by the same path.
    hq().setValueNotifyingHost (0.0f);
    processBlock();
    EXPECT_EQ (settledLatency (*plugin, 0), 0);
}

TEST_F (HostedQuendle, restoresEverySavedValueAndReportsTheRestoredLatency)
{
    // Prepared with HQ at its default, off, so the 49 checked at the end can only come from the
    // restored state.
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_EQ (settledLatency (*plugin, 0), 0);

    const auto saved = testValues (0.3f, true); // "HQ" on among them
    setAll (saved);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // The component chunk is taken at the same saved point, so the processor's own XML can be
    // compared after the restore.
    const auto savedChunk = componentChunkOf (*plugin);

    // A second set of values that differs in every float and every switch, checked to have taken
    // effect so the restore has something to undo.
    const auto changed = testValues (0.8f, false);
    setAll (changed);
    expectValues (hostedValues(), changed);

    plugin->setStateInformation (state.getData(), (int) state.getSize());

    // After the restore, every hosted value and the processor's XML tree must match the saved
    // ones; passing false makes the order of attributes significant.
    expectValues (hostedValues(), saved);
    auto before = processorXmlOf (savedChunk);
    auto after = processorXmlOf (componentChunkOf (*plugin));
    ASSERT_NE (before, nullptr);
    ASSERT_NE (after, nullptr);
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false));
    // HQ was on among the saved values, so the restore must also bring the reported latency to 49.
    EXPECT_EQ (settledLatency (*plugin, 49), 49);
}

TEST_F (HostedQuendle, savesTheParameterTreeWithItsVersion)
{
    // A fresh instance, so the tree holds only defaults.
    auto xml = processorXmlOf (componentChunkOf (*plugin));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");

    for (auto& expected : expectedParameters)
    {
        // Each PARAM child is found by its id attribute. Its value is in the parameter's own
        // units, not normalised, so Out Trim must read -4.
        auto* param = xml->getChildByAttribute ("id", expected.id);
        ASSERT_NE (param, nullptr) << expected.id;
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), expected.defaultValue) << expected.id;
    }
}

/** Component states the processor must refuse, and one it must take although its tag differs in case. */
struct ForeignState
{
    const char* label;
    // Builds the component bytes from the processor's own tree holding the other values; accepted
    // says whether setStateInformation must take them.
    std::function<juce::MemoryBlock (const juce::XmlElement& otherValues)> bytes;
    bool accepted;
};

// Renames a copy, leaving source as it was, and encodes it in the framework's binary XML format,
// so the root tag is the only difference from a real state.
juce::MemoryBlock binaryXmlWithTag (const juce::XmlElement& source, const char* tag)
{
    juce::XmlElement copy (source);
    copy.setTagName (tag);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (copy, block);
    return block;
}

TEST_F (HostedQuendle, ignoresStatesThatAreNotItsOwn)
{
    const ForeignState cases[] = {
        { "text that is no state", [] (const juce::XmlElement&)
          {
              const juce::String text ("this is not a plug-in state");
              return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
          }, false },
        { "XML text without the binary header", [] (const juce::XmlElement& values)
          {
              const auto text = values.toString();
              return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
          }, false },
        { "binary XML with another root tag", [] (const juce::XmlElement& values) { return binaryXmlWithTag (values, "Settings"); }, false },
        { "binary XML tagged in other letter case", [] (const juce::XmlElement& values) { return binaryXmlWithTag (values, "parameters"); }, true },
    };

    // current and other differ in every float (0.3 against 0.8) and in every switch, so any value
    // that is accepted shows.
    const auto current = testValues (0.3f, true);
    const auto other = testValues (0.8f, false);

    // The processor's own tree holding the other values, to wrap in foreign packaging.
    setAll (other);
    const auto otherXml = processorXmlOf (componentChunkOf (*plugin));
    ASSERT_NE (otherXml, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Resets to current before each case, so a refused state leaves current in place and an
        // accepted one shows up as other.
        setAll (current);
        // The foreign bytes are wrapped as the component chunk of a host state, so only the
        // component part is foreign.
        const auto hostState = hostStateWithComponentChunk (c.bytes (*otherXml));
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        expectValues (hostedValues(), c.accepted ? other : current);
    }
}
// With "In" off the processed output is the input delayed by the latency, so processed and bypassed
// blocks can be compared with one expectation.
struct HostedBypass : HostedQuendle
{
    // A sine per channel, phase-shifted by the channel number, plus a ramp under 0.001 that
    // restarts every 1000 samples. It depends only on the absolute sample index, so the expected
    // output of any block can be computed from n.
    static float signal (int ch, juce::int64 n) { return 0.5f * std::sin (0.0123f * (float) n + (float) ch) + 1.0e-6f * (float) (n % 1000); }

    // Must run after SetUp and before run. The mono input layout is set before prepareToPlay, In
    // is switched off so the output is the delayed input, and the latency is checked before any
    // audio runs.
    void prepareWith (bool monoIn, bool hqOn)
    {
        if (monoIn)
        {
            auto layout = plugin->getBusesLayout();
            layout.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
            ASSERT_TRUE (plugin->setBusesLayout (layout));
        }
        findHostedParameter (*plugin, "QNDL_IN")->setValueNotifyingHost (0.0f);
        hq().setValueNotifyingHost (hqOn ? 1.0f : 0.0f);
        plugin->prepareToPlay (48000.0, 256);
        ASSERT_EQ (settledLatency (*plugin, hqOn ? 49 : 0), hqOn ? 49 : 0);
    }

    /** Runs one block of the signal, bypassed or not, and returns what came out. */
    juce::AudioBuffer<float> run (bool bypassed, int inputs)
    {
        // Set before the block, so each block runs wholly bypassed or wholly processed.
        plugin->getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        // Always two channels; with a mono input only channel 0 is filled and channel 1 stays
        // silent.
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, signal (ch, written + i));
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        // Advances the running index so the next block continues the signal.
        written += 256;
        return buffer;
    }

    // Absolute index of the next input sample; it is reset to 0 between cases.
    juce::int64 written = 0;
};

TEST_F (HostedBypass, BypassKeepsTheAudioWhereTheReportedLatencyPutsIt)
{
    const struct
    {
        const char* label;
        bool monoIn, hqOn;
    } cases[] = {
        { "stereo, HQ on", false, true },
        { "mono to stereo, HQ on", true, true },
        { "stereo, HQ off", false, false },
    };
    // Blocks 2 to 4 and 8 to 9 are bypassed. The run starts processed, goes into bypass twice, and
    // comes back out of bypass once, at block 5.
    const bool bypassed[] = { false, false, true, true, true, false, false, false, true, true };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Loads a fresh instance for each case, replacing the one from the previous case or from
        // the fixture's own SetUp.
        SetUp();
        ASSERT_NE (plugin->getBypassParameter(), nullptr);
        prepareWith (c.monoIn, c.hqOn);
        const int latency = c.hqOn ? 49 : 0;
        const int inputs = c.monoIn ? 1 : 2;

        // Start sample of the latest block that follows a bypassed one, or -1 before any resume.
        juce::int64 resumedAt = -1;
        for (size_t b = 0; b < std::size (bypassed); ++b)
        {
            const auto start = written;
            // With 256-sample blocks, resuming at block 5 sets resumedAt to 1280; with HQ on,
            // samples 1280 to 1328 are then skipped.
            if (b > 0 && bypassed[b - 1] && ! bypassed[b])
                resumedAt = start;
            const auto out = run (bypassed[b], inputs);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const auto n = start + i;
                    // The engine's own delay lines did not run while bypassed: the latency's worth of
                    // samples after resuming still holds what preceded the bypass.
                    if (resumedAt >= 0 && n < resumedAt + latency)
                        continue;
                    const int source = c.monoIn ? 0 : ch;
                    // The output is the input delayed by the latency, with zeros before the input
                    // arrives. With HQ on, n = 10 expects 0 and n = 100 expects the input at
                    // sample 51; with a mono input both outputs follow input channel 0.
                    float expected = n >= latency ? signal (source, n - latency) : 0.0f;
                    if (c.monoIn && ch == 1 && bypassed[b])
                        expected = 0.0f; // the framework's bypass leaves outputs beyond the input silent
                    // Bypassed and processed blocks must place samples bit for bit alike; the
                    // ASSERT ends the test at the first mismatch.
                    ASSERT_EQ (out.getSample (ch, i), expected) << "block " << b << " ch " << ch << " i " << i;
                }
        }
        // Releases the instance and rewinds the index, so the next case starts at sample 0.
        plugin->releaseResources();
        written = 0;
    }
}
} // namespace
