#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/Decibels.h"
#include "processor/BusLayout.h"
#include "processor/ParameterIds.h"
#include "processor/StateIO.h"
#include "updates/BuildConfig.h"

namespace
{
constexpr int kStateVersion = 1;

// Raw switch values count as on above one half, so 0.5 and NaN are off.
bool isOn (float raw) noexcept { return raw > 0.5f; }

std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, const char* name,
                                                       float start, float end, float skew, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (start, end, 0.0f, skew),
                                                        def);
}

std::unique_ptr<juce::AudioParameterBool> switchParam (const char* id, const char* name, bool def,
                                                       bool automatable = true)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, def,
                                                       juce::AudioParameterBoolAttributes().withAutomatable (automatable));
}
} // namespace

QuendleAudioProcessor::QuendleAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameters())
{
    for (auto& gr : grDb)
        gr.store (0.0f);
    inLevelDb.store (-100.0f);
    outLevelDb.store (-100.0f);
    paramsDirty.store (true);
    lastHq.store (false);
}

QuendleAudioProcessor::~QuendleAudioProcessor()
{
    updateService.reset();
    cancelPendingUpdate();
}

kvl::updates::Service& QuendleAudioProcessor::getUpdateService()
{
    if (updateService == nullptr)
        updateService = std::make_unique<kvl::updates::Service> (kvl::updates::buildConfig (wrapperType));
    return *updateService;
}

juce::AudioProcessorValueTreeState::ParameterLayout QuendleAudioProcessor::createParameters()
{
    using namespace quendle;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (floatParam (ids::inTrim, "In Trim", -12.0f, 12.0f, 1.0f, 0.0f));
    layout.add (floatParam (ids::outTrim, "Out Trim", -24.0f, 12.0f, 1.0f, -4.0f));
    layout.add (floatParam (ids::scHpf, "SC HPF", 20.0f, 250.0f, 0.3f, 80.0f));
    layout.add (switchParam (ids::in, "In", true));
    layout.add (switchParam (ids::hq, "HQ", false, false));
    layout.add (floatParam (ids::dryLevel, "Dry", -60.0f, 6.0f, 1.0f, 0.0f));

    const char* levelNames[4] = { "VCA", "MU", "FET", "CHNL" };
    for (int b = 0; b < 4; ++b)
        layout.add (floatParam (ids::level[b], levelNames[b], -60.0f, 6.0f, 1.0f, -6.0f));
    for (int b = 0; b < 4; ++b)
        layout.add (floatParam (ids::drive[b], ids::drive[b], 0.0f, 10.0f, 1.0f, 5.0f));

    layout.add (switchParam (ids::vcaEase, "VCA Ease", false));
    layout.add (switchParam (ids::muTc, "MU TC", false));
    layout.add (switchParam (ids::fetAll, "FET All", false));
    layout.add (switchParam (ids::chnlFast, "CHNL Fast", false));

    for (int b = 0; b < 4; ++b)
        layout.add (switchParam (ids::solo[b], ids::solo[b], false));
    layout.add (switchParam (ids::muteDry, ids::muteDry, false));
    for (int b = 0; b < 4; ++b)
        layout.add (switchParam (ids::mute[b], ids::mute[b], false));

    return layout;
}

const juce::String QuendleAudioProcessor::getName() const { return "Quendle"; }

void QuendleAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock);
    reportLatencyFromState();
    lastHq.store (switchOn (quendle::ids::hq));
    paramsDirty.store (true);
}

void QuendleAudioProcessor::releaseResources() { engine.reset(); }

bool QuendleAudioProcessor::switchOn (const char* id) const
{
    return isOn (apvts.getRawParameterValue (id)->load());
}

void QuendleAudioProcessor::pushParams()
{
    using namespace quendle;
    const auto raw = [this] (const char* id) { return apvts.getRawParameterValue (id)->load(); };

    engine.inGain.setTargetValue (dbToGain (raw (ids::inTrim)));
    engine.outGain.setTargetValue (dbToGain (raw (ids::outTrim)));
    engine.setScHpfHz (raw (ids::scHpf));
    engine.engage.setTargetValue (isOn (raw (ids::in)) ? 1.0f : 0.0f);
    engine.setHq (isOn (raw (ids::hq)));

    engine.setBranchLevelDb (-1, raw (ids::dryLevel));
    for (int b = 0; b < 4; ++b)
        engine.setBranchLevelDb (b, raw (ids::level[b]));
    for (int b = 0; b < 4; ++b)
        engine.setBranchDrive (b, raw (ids::drive[b]));

    engine.vca.setEase (isOn (raw (ids::vcaEase)));
    engine.mu.setTc (isOn (raw (ids::muTc)) ? 2 : 0);
    const bool fetAll = isOn (raw (ids::fetAll));
    engine.fet.setAll (fetAll);
    engine.colorStages[2].extraDriveDb = fetAll ? 6.0f : 0.0f;
    engine.chnl.setFast (isOn (raw (ids::chnlFast)));

    for (int b = 0; b < 4; ++b)
        engine.setBranchSolo (b, isOn (raw (ids::solo[b])));
    engine.setBranchMute (-1, isOn (raw (ids::muteDry)));
    for (int b = 0; b < 4; ++b)
        engine.setBranchMute (b, isOn (raw (ids::mute[b])));
}

void QuendleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    pushParams();

    const bool hq = switchOn (quendle::ids::hq);
    if (hq != lastHq.load())
    {
        // The engine has switched already; the host hears of the new latency from the message thread.
        triggerAsyncUpdate();
        lastHq.store (hq);
    }

    if (paramsDirty.exchange (false))
        engine.snapParameters();

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    for (int ch = numIn; ch < numOut; ++ch)
    {
        if (numIn > 0)
            buffer.copyFrom (ch, 0, buffer, ch % numIn, 0, numSamples);
        else
            buffer.clear (ch, 0, numSamples);
    }

    engine.process (buffer, numSamples);

    for (size_t b = 0; b < grDb.size(); ++b)
        grDb[b].store (engine.models[b]->getMeterGrDb());
    inLevelDb.store (engine.inLevelDb);
    outLevelDb.store (engine.outLevelDb);
}

double QuendleAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuendleAudioProcessor::acceptsMidi() const { return false; }
bool QuendleAudioProcessor::producesMidi() const { return false; }
bool QuendleAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuendleAudioProcessor::createEditor() { return new QuendleAudioProcessorEditor (*this); }
bool QuendleAudioProcessor::hasEditor() const { return true; }

int QuendleAudioProcessor::getNumPrograms() { return 1; }
int QuendleAudioProcessor::getCurrentProgram() { return 0; }
void QuendleAudioProcessor::setCurrentProgram (int) {}
const juce::String QuendleAudioProcessor::getProgramName (int) { return {}; }
void QuendleAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuendleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    vantomere::saveState (apvts, destData, kStateVersion);
}

void QuendleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    vantomere::loadState (apvts, data, sizeInBytes);
    reportLatencyFromState();
    lastHq.store (switchOn (quendle::ids::hq));
    paramsDirty.store (true);
}

bool QuendleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return vantomere::isStandardLayoutSupported (layouts);
}

void QuendleAudioProcessor::handleAsyncUpdate() { reportLatencyFromState(); }

void QuendleAudioProcessor::reportLatencyFromState()
{
    setLatencySamples (switchOn (quendle::ids::hq) ? engine.getHqLatencySamples() : 0);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuendleAudioProcessor();
}
