#pragma once

#include "dsp/DriveShaper.h"
#include "dsp/Reverb.h"
#include "plugin/PadSynthesiser.h"
#include "plugin/VoiceParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in instance: eight additive voices into a master chain of space
// (parallel reverb), drive (anti-aliased biased tanh) and volume.
class PadProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 8;

    PadProcessor();
    ~PadProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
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

    const juce::AudioBuffer<float>& getWetBuffer() const noexcept { return wetBuffer; }

    // Members are declared in construction order: whatever a member points to
    // comes before it. Access changes along the way.
    juce::AudioProcessorValueTreeState apvts;
    VoiceParams voiceParams;
    PadSynthesiser synth;
    juce::MidiKeyboardState keyboardState;

private:
    struct DriveSlot
    {
        double previousInput = 0.0;
        double previousAntiderivative = 0.0;
    };

    void prepareMasterChain (double sampleRate, int samplesPerBlock);
    void clearDriveHistory();
    float driveGainTarget() const;
    float outputGainTarget() const;
    void applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void applyDrive (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs);
    void publishLevel (const juce::AudioBuffer<float>& buffer, int numSamples);

    std::array<DriveSlot, 2> driveHistory {};
    juce::SmoothedValue<float> driveGain { 1.0f };
    zel::DriveShaper driveShaper;
    zel::Reverb reverb;
    juce::AudioBuffer<float> wetBuffer;

public:
    std::atomic<float>* spaceParam = nullptr;
    std::atomic<float>* driveParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;

private:
    juce::SmoothedValue<float> outputGain { 1.0f };

public:
    std::atomic<float> outputLevel { 0.0f };

private:
    int currentProgram = 0;

    // Lets tests drive the master chain's stages with signals no voice could make.
    friend struct PadProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadProcessor)
};
