#pragma once

#include "engine/ParallelCompEngine.h"
#include "processor/BypassDelay.h"
#include "processor/MeterHold.h"
#include "updates/Service.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The object the host talks to: buses, the 27 parameters, the engine, latency, meters and state. */
class QuendleAudioProcessor : public juce::AudioProcessor, private juce::AsyncUpdater
{
public:
    QuendleAudioProcessor();
    ~QuendleAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameters();

    /** The update service, created on the first call. Message thread only; the audio thread never
        touches it. */
    kvl::updates::Service& getUpdateService();

    juce::AudioProcessorValueTreeState apvts;

    /** Published once per block by the audio thread, each the largest of the blocks since the start of
        the previous hold window; the editor's meters poll them. */
    std::array<std::atomic<float>, 4> grDb;
    std::atomic<float> inLevelDb;
    std::atomic<float> outLevelDb;

private:
    void handleAsyncUpdate() override;
    void reportLatency (bool hq);
    void pushParams();
    void publishMeters (int numSamples) noexcept;
    bool switchOn (const char* id) const;

    quendle::ParallelCompEngine engine;
    std::atomic<bool> paramsDirty;
    // The "HQ" state the engine last ran with (or that a restore or prepare set up). The asynchronous
    // latency report reads this rather than the parameter, so the last report always matches what
    // the engine does, however the parameter moves in between.
    std::atomic<bool> lastHq;
    // What the host was last told; the audio thread reads it to delay a bypassed block alike.
    std::atomic<int> reportedLatency { 0 };
    quendle::BypassDelay bypassDelay;
    quendle::MeterHold meterHold;

    // Destroyed first of all by the destructor, so its worker stops while the rest still exists.
    std::unique_ptr<kvl::updates::Service> updateService;

    friend struct QuendleProcessorProbe; // tests look at the engine settings pushParams produced

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuendleAudioProcessor)
};
