#include "plugin/PluginProcessor.h"

#include "plugin/PadSound.h"
#include "plugin/PadVoice.h"
#include "plugin/Params.h"
#include "plugin/PluginEditor.h"
#include "plugin/Presets.h"
#include "plugin/SavedState.h"

#include <cmath>

namespace
{
constexpr double tailSeconds = 8.0;
constexpr double rampSeconds = 0.02;
constexpr int minimumWetCapacity = 4096;

constexpr float spaceThreshold = 0.001f;
constexpr float decayBaseSeconds = 1.5f;
constexpr float decaySlopeSeconds = 4.5f;
constexpr float reverbSize = 1.15f;
constexpr float reverbDamping = 0.41f;
constexpr float reverbPreDelayMs = 12.0f;
constexpr float returnGainSlope = 0.6f;

constexpr float driveGainSlope = 23.0f;

// Read through a volatile so that the compiler cannot fold tanh(bias) at build
// time with a rounding the C library would not reproduce at run time.
volatile float driveBias = 0.3f;

int rampStepsFor (double sampleRate)
{
    return static_cast<int> (std::floor (sampleRate * rampSeconds));
}
} // namespace

PadProcessor::PadProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", Params::createLayout()),
      driveShaper (static_cast<double> (driveBias))
{
    voiceParams.bright = apvts.getRawParameterValue (Params::bright);
    voiceParams.motion = apvts.getRawParameterValue (Params::motion);
    voiceParams.shimmer = apvts.getRawParameterValue (Params::shimmer);
    voiceParams.odd = apvts.getRawParameterValue (Params::odd);
    voiceParams.attack = apvts.getRawParameterValue (Params::attack);
    voiceParams.release = apvts.getRawParameterValue (Params::release);
    driveParam = apvts.getRawParameterValue (Params::drive);
    volumeParam = apvts.getRawParameterValue (Params::volume);
    spaceParam = apvts.getRawParameterValue (Params::space);

    synth.addSound (new PadSound());
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new PadVoice (&voiceParams));
    synth.setNoteStealingEnabled (true);
}

PadProcessor::~PadProcessor() = default;

const juce::String PadProcessor::getName() const { return "ZEL PAD"; }

void PadProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<PadVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate);

    prepareMasterChain (sampleRate, samplesPerBlock);
}

void PadProcessor::prepareMasterChain (double sampleRate, int samplesPerBlock)
{
    const int rampSteps = rampStepsFor (sampleRate);
    driveGain.reset (rampSteps);
    clearDriveHistory();
    reverb.prepare (sampleRate);

    // Room for the block the host announced, so that no block it keeps its promise with allocates.
    const int wetCapacity = juce::jmax (minimumWetCapacity, samplesPerBlock);
    if (wetBuffer.getNumChannels() != 2 || wetBuffer.getNumSamples() != wetCapacity)
        wetBuffer.setSize (2, wetCapacity);
    outputGain.reset (rampSteps);

    // A fresh start plays at the parameters' values from its first sample: a glide
    // from unity gain would make the first 20 ms of every bounce loud.
    driveGain.setCurrentAndTargetValue (driveGainTarget());
    outputGain.setCurrentAndTargetValue (outputGainTarget());
}

void PadProcessor::clearDriveHistory()
{
    for (auto& slot : driveHistory)
        driveShaper.clearHistory (slot.previousInput, slot.previousAntiderivative);
}

float PadProcessor::driveGainTarget() const { return 1.0f + driveGainSlope * driveParam->load(); }
float PadProcessor::outputGainTarget() const { return juce::Decibels::decibelsToGain (volumeParam->load()); }

void PadProcessor::releaseResources() {}

void PadProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const int numOutputs = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    buffer.clear();
    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);
    synth.renderNextBlock (buffer, midiMessages, 0, numSamples);

    applySpace (buffer, numSamples, numOutputs);
    applyDrive (buffer, numSamples);
    applyVolume (buffer, numSamples, numOutputs);
    publishLevel (buffer, numSamples);

    // After All Sound Off the voices are gone; the tail and the drive's memory
    // follow, so that the next block is silent.
    if (synth.takeAllSoundOff())
    {
        reverb.reset();
        clearDriveHistory();
    }
}

void PadProcessor::applySpace (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    const float space = spaceParam->load();
    // Below the threshold the reverb is frozen, not flushed: its tail resumes when space returns.
    if (! (space > spaceThreshold) || numOutputs < 2 || buffer.getNumChannels() < 2)
        return;

    if (wetBuffer.getNumSamples() < numSamples)
        wetBuffer.setSize (2, numSamples, false, false, true);

    wetBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);
    wetBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);

    reverb.setParameters (decaySlopeSeconds * space + decayBaseSeconds, reverbSize, reverbDamping, reverbPreDelayMs);
    reverb.process (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), numSamples);

    const float wet = returnGainSlope * space;
    buffer.addFrom (0, 0, wetBuffer, 0, 0, numSamples, wet);
    buffer.addFrom (1, 0, wetBuffer, 1, 0, numSamples, wet);
}

void PadProcessor::applyDrive (juce::AudioBuffer<float>& buffer, int numSamples)
{
    driveGain.setTargetValue (driveGainTarget());

    // One gain per sample, shared by every channel, so a glide moves both sides together.
    for (int start = 0; start < numSamples; start += zel::DriveShaper::chunkSize)
    {
        const int count = juce::jmin (zel::DriveShaper::chunkSize, numSamples - start);
        std::array<float, zel::DriveShaper::chunkSize> gains;
        for (int i = 0; i < count; ++i)
            gains[static_cast<size_t> (i)] = driveGain.getNextValue();

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto& slot = driveHistory[static_cast<size_t> (juce::jmin (channel, 1))];
            driveShaper.process (buffer.getWritePointer (channel) + start, gains.data(), count, slot.previousInput, slot.previousAntiderivative);
        }
    }
}

void PadProcessor::applyVolume (juce::AudioBuffer<float>& buffer, int numSamples, int numOutputs)
{
    outputGain.setTargetValue (outputGainTarget());

    const int numChannels = juce::jmin (numOutputs, buffer.getNumChannels());
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

void PadProcessor::publishLevel (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    outputLevel.store (buffer.getMagnitude (0, numSamples), std::memory_order_relaxed);
}

double PadProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool PadProcessor::acceptsMidi() const { return true; }
bool PadProcessor::producesMidi() const { return false; }
bool PadProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PadProcessor::createEditor() { return new PadEditor (*this); }
bool PadProcessor::hasEditor() const { return true; }

int PadProcessor::getNumPrograms() { return static_cast<int> (Presets::getFactoryPresets().size()); }
int PadProcessor::getCurrentProgram() { return currentProgram; }

void PadProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram = index;
    for (const auto& [id, value] : Presets::getFactoryPresets()[static_cast<size_t> (index)].values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

const juce::String PadProcessor::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};
    return Presets::getFactoryPresets()[static_cast<size_t> (index)].name;
}

void PadProcessor::changeProgramName (int, const juce::String&) {}

void PadProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (! state.isValid())
        return;

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void PadProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = SavedState::read (data, sizeInBytes);
    if (! tree.isValid())
        return;

    apvts.replaceState (SavedState::prepareForRestore (tree, getParameters()));

    // The last word on what a project file can do: no parameter is left outside its range.
    for (auto* parameter : getParameters())
        if (const auto value = parameter->getValue(); ! (value >= 0.0f && value <= 1.0f))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

bool PadProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();
    if (mainOutput == juce::AudioChannelSet::mono())
        return true;
    return mainOutput == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PadProcessor();
}
