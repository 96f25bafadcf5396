/*
 * Builds the 27 parameters and copies their raw values into the engine at the start of every
 * block. It runs the engine on the audio thread and publishes held meter levels through atomics
 * that the editor polls. The HQ switch sets the latency: a change is noted in lastHq and reported
 * asynchronously, and bypassed blocks are delayed by whatever was last reported. prepareToPlay
 * must size the engine, bypass delay and meter hold before any block. After a prepare or a state
 * restore, the next block snaps every smoothed value instead of gliding.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/Decibels.h"
#include "processor/BusLayout.h"
#include "processor/ParameterIds.h"
#include "processor/StateIO.h"
#include "updates/BuildConfig.h"
#include "widgets/MeterPolling.h"

#include <cmath>

namespace
{
// Written into every saved state as its version number.
constexpr int kStateVersion = 1;

// Raw switch values count as on above one half, so 0.5 and NaN are off.
bool isOn (float raw) noexcept { return raw > 0.5f; }

// About the level of the largest float. A huge but finite input can overflow a detector into an
// infinite reduction; the meters are given a number they can draw.
constexpr float kMeterLimitDb = 770.0f;

// Two of the meters' polling periods: a block's levels stay published at least that long, so a meter
// whose tick comes up to a whole period late still reads every block.
constexpr double kMeterHoldSeconds = 2.0 / quilm::kMeterPollsPerSecond;

// NaN becomes 0 dB and anything else is clamped, so +infinity is published as 770 and -infinity as
// -770.
float finiteMeterDb (float db) noexcept
{
    return std::isnan (db) ? 0.0f : juce::jlimit (-kMeterLimitDb, kMeterLimitDb, db);
}

// An interval of 0 makes the range continuous. A skew below 1 gives more travel to the low end, as
// with the side-chain filter's 0.3.
std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, const char* name,
                                                       float start, float end, float skew, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (start, end, 0.0f, skew),
                                                        def);
}

// Switches are automatable unless asked otherwise; HQ is the only one created with automation off.
std::unique_ptr<juce::AudioParameterBool> switchParam (const char* id, const char* name, bool def,
                                                       bool automatable = true)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, def,
                                                       juce::AudioParameterBoolAttributes().withAutomatable (automatable));
}
} // namespace

// Both main buses start enabled as stereo. The meters start at -100 dB. paramsDirty starts set, so
// the first block snaps the engine to the parameters.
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

// The pending async report is cancelled after the service is gone, so handleAsyncUpdate cannot run
// on a destroyed processor.
QuendleAudioProcessor::~QuendleAudioProcessor()
{
    updateService.reset();
    cancelPendingUpdate();
}

// Created lazily, with its configuration chosen by the wrapper type the plugin was loaded as.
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
    // Output trim ranges from -24 to +12 dB and defaults to -4 dB. The four branch levels default
    // to -6 dB and the dry level to 0 dB.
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

// The engine is prepared first because the bypass delay is sized to its HQ latency. The meter
// window is ceil(sampleRate × kMeterHoldSeconds) samples. The latency is reported from the HQ
// parameter as it stands, since no block has run yet.
void QuendleAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock);
    bypassDelay.prepare (2, engine.getHqLatencySamples());
    meterHold.prepare ((int) std::ceil (sampleRate * kMeterHoldSeconds));
    const bool hq = switchOn (quendle::ids::hq);
    lastHq.store (hq);
    reportLatency (hq);
    paramsDirty.store (true);
}

// Clears the histories and held values but keeps their allocations for the next prepare.
void QuendleAudioProcessor::releaseResources()
{
    engine.reset();
    bypassDelay.reset();
    meterHold.reset();
}

bool QuendleAudioProcessor::switchOn (const char* id) const
{
    return isOn (apvts.getRawParameterValue (id)->load());
}

// Runs on every block with no change detection: the gains and the engage switch are given
// smoothing targets, and everything else is set directly. Branch index -1 is the dry path.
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
    // MU TC selects setting 2 when on and setting 0 when off.
    engine.mu.setTc (isOn (raw (ids::muTc)) ? 2 : 0);
    const bool fetAll = isOn (raw (ids::fetAll));
    engine.fet.setAll (fetAll);
    // Index 2 is FET in branch order, so FET All also raises the FET branch's color stage by 6 dB.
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

    // The state the engine runs this block with, stored before the report is triggered so that the
    // report tells the host exactly that.
    if (lastHq.exchange (engine.hq) != engine.hq)
        triggerAsyncUpdate();

    // Snaps only on the first block after a prepare or restore; exchange clears the flag in the
    // same step.
    if (paramsDirty.exchange (false))
        engine.snapParameters();

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    // The input is recorded before spare output channels are filled, so a later bypassed block
    // reads the true input history.
    bypassDelay.push (buffer, numIn, numSamples);
    // Each extra output channel takes input channel ch % numIn. For example, mono in with stereo
    // out copies channel 0 into channel 1. With no input at all, the extra channels are silenced.
    for (int ch = numIn; ch < numOut; ++ch)
    {
        if (numIn > 0)
            buffer.copyFrom (ch, 0, buffer, ch % numIn, 0, numSamples);
        else
            buffer.clear (ch, 0, numSamples);
    }

    engine.process (buffer, numSamples);
    publishMeters (numSamples);
}

// Slots 0 to 3 hold the branches' gain reductions, slot 4 the input level and slot 5 the output
// level; each published value is the held one, not this block's.
void QuendleAudioProcessor::publishMeters (int numSamples) noexcept
{
    static_assert (quendle::MeterHold::numValues == std::tuple_size_v<decltype (grDb)> + 2, "the reductions, the input and the output");
    quendle::MeterHold::Values block;
    for (size_t b = 0; b < grDb.size(); ++b)
        block[b] = finiteMeterDb (engine.models[b]->getMeterGrDb());
    block[4] = finiteMeterDb (engine.inLevelDb);
    block[5] = finiteMeterDb (engine.outLevelDb);

    const auto held = meterHold.push (block, numSamples);
    for (size_t b = 0; b < grDb.size(); ++b)
        grDb[b].store (held[b]);
    inLevelDb.store (held[4]);
    outLevelDb.store (held[5]);
}

// The host compensates the latency it was told of, so a bypassed block is delayed by exactly that;
// channels beyond the input stay silent, as in the framework's own bypass.
void QuendleAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The reported latency is read once per block. The delay limits it to the capacity set in
    // prepareToPlay.
    const int numIn = getTotalNumInputChannels();
    const int numSamples = buffer.getNumSamples();
    bypassDelay.delay (buffer, numIn, numSamples, reportedLatency.load());
    for (int ch = numIn; ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

// Zero tail: nothing rings on after the input stops.
double QuendleAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuendleAudioProcessor::acceptsMidi() const { return false; }
bool QuendleAudioProcessor::producesMidi() const { return false; }
bool QuendleAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuendleAudioProcessor::createEditor() { return new QuendleAudioProcessorEditor (*this); }
bool QuendleAudioProcessor::hasEditor() const { return true; }

// A single fixed program; selecting or renaming it does nothing.
int QuendleAudioProcessor::getNumPrograms() { return 1; }
int QuendleAudioProcessor::getCurrentProgram() { return 0; }
void QuendleAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program by name; an empty one shows as a blank preset.
const juce::String QuendleAudioProcessor::getProgramName (int) { return "Default"; }
void QuendleAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuendleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Saves the parameter tree tagged with kStateVersion.
    vantomere::saveState (apvts, destData, kStateVersion);
}

// The HQ state is taken from the restored parameter, and the next block snaps the engine to the
// restored values.
void QuendleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    vantomere::loadState (apvts, data, sizeInBytes);
    const bool hq = switchOn (quendle::ids::hq);
    lastHq.store (hq);
    paramsDirty.store (true);

    // The framework's latency field is the message thread's; from another thread, leave the report
    // to it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        reportLatency (hq);
    else
        triggerAsyncUpdate();
}

// Mono to mono, mono to stereo and stereo to stereo only.
bool QuendleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return vantomere::isStandardLayoutSupported (layouts);
}

// Reports from lastHq, which processBlock updates, not from the parameter.
void QuendleAudioProcessor::handleAsyncUpdate() { reportLatency (lastHq.load()); }

// Latency is the engine's HQ latency when HQ is on and 0 otherwise. The atomic is stored before
// the host is told, so bypassed blocks use the same number.
void QuendleAudioProcessor::reportLatency (bool hq)
{
    const int samples = hq ? engine.getHqLatencySamples() : 0;
    reportedLatency.store (samples);
    setLatencySamples (samples);
}

// Entry point the plugin wrappers call to create each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuendleAudioProcessor();
}
