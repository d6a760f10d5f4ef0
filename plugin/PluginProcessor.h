#pragma once

#include "plugin/MasterChain.h"
#include "plugin/PadSynthesiser.h"
#include "plugin/PadVoice.h"
#include "plugin/Presets.h"
#include "plugin/VoiceParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

// The plug-in instance: eight additive voices into a master chain of space
// (parallel reverb), drive (anti-aliased biased tanh) and volume.
class PadProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 8;

    // The voices' vector code is the fastest this processor runs unless asked for another.
    explicit PadProcessor (zel::PartialBank::InstructionSet instructionSet = zel::PartialBank::fastestAvailable());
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

    // The preset whose values were applied last, a program or one of the user's; null for a
    // new instance (it plays the defaults, which are no preset's) and after a saved state was
    // restored. Message thread only.
    const Presets::Preset* getChosenPreset() const noexcept { return chosenPreset.has_value() ? &*chosenPreset : nullptr; }
    bool isChosenPresetAProgram() const noexcept { return chosenIsProgram; }

    // Sets every parameter the preset names as one gesture, as a host records one undo step,
    // and leaves the current program alone.
    void applyUserPreset (const Presets::Preset& preset);

    // Members are declared in construction order: whatever a member points to
    // comes before it.
    juce::AudioProcessorValueTreeState apvts;
    VoiceParams voiceParams;
    PadSynthesiser synth;
    juce::MidiKeyboardState keyboardState;
    std::atomic<float> outputLevel { 0.0f };
    MasterChain masterChain;

private:
    bool anyVoiceSounds() const;

    int currentProgram = 0;
    std::optional<Presets::Preset> chosenPreset;
    bool chosenIsProgram = false;
    // The voices as added to the synthesiser, read without its lock.
    std::array<const PadVoice*, numVoices> padVoices {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadProcessor)
};
