/*
 * Builds the synthesiser and master chain around the parameter tree, renders each block, and keeps
 * the programs and the saved state. The constructor hands both the voices and the master chain the
 * tree's raw parameter values, so later blocks read them directly. processBlock merges on-screen
 * keys into the MIDI, renders the voices, runs the master chain and publishes the output level for
 * the meter. Programs and user presets both write parameter values and record the preset they came
 * from in chosenPreset and chosenIsProgram, which the preset browser reads to name and mark the
 * sound. A restored state clears that record.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/PadSound.h"
#include "plugin/PadVoice.h"
#include "plugin/ParameterTable.h"
#include "plugin/Params.h"
#include "plugin/PluginEditor.h"
#include "plugin/Presets.h"
#include "plugin/SavedStateRestore.h"
#include "plugin/SavedStateStream.h"

#include <algorithm>
#include <cmath>

namespace
{
// What a host should let ring after the last note: the longest release, then the reverb's longest ring.
constexpr double longestReleaseSeconds = Params::find (Params::release)->maximum;
} // namespace

// The master chain takes the tree's raw parameter values by reference, so apvts must already be
// built; the header's member order guarantees it.
PadProcessor::PadProcessor (zel::PartialBank::InstructionSet instructionSet)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", Params::createLayout()),
      masterChain (*apvts.getRawParameterValue (Params::space),
                   *apvts.getRawParameterValue (Params::drive),
                   *apvts.getRawParameterValue (Params::volume))
{
    // The voices reach the parameters through these pointers, so they must be set before the
    // voices are added.
    voiceParams.bright = apvts.getRawParameterValue (Params::bright);
    voiceParams.motion = apvts.getRawParameterValue (Params::motion);
    voiceParams.shimmer = apvts.getRawParameterValue (Params::shimmer);
    voiceParams.odd = apvts.getRawParameterValue (Params::odd);
    voiceParams.attack = apvts.getRawParameterValue (Params::attack);
    voiceParams.release = apvts.getRawParameterValue (Params::release);

    synth.addSound (new PadSound());
    // Each entry keeps the pointer addVoice returns, so anyVoiceSounds can scan the voices without
    // going through the synthesiser.
    for (auto& voice : padVoices)
        voice = static_cast<const PadVoice*> (synth.addVoice (new PadVoice (&voiceParams, instructionSet)));
    synth.setNoteStealingEnabled (true);
}

PadProcessor::~PadProcessor() = default;

const juce::String PadProcessor::getName() const { return "ZEL PAD"; }

void PadProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    // Any voice that is not a PadVoice is skipped rather than prepared.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<PadVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate);

    masterChain.prepare (sampleRate, samplesPerBlock);
}

void PadProcessor::releaseResources() {}

void PadProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const int numOutputs = getTotalNumOutputChannels();
    const int numSamples = buffer.getNumSamples();

    // Clearing first lets both the silent early return and the rendering start from zeros.
    buffer.clear();
    // Notes played on the on-screen keyboard are added to midiMessages here, so this must come
    // before the emptiness test, or a clicked key would not wake an idle block.
    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);

    // Nothing to play and nothing left ringing: the block is exact zeros, as the
    // whole chain would make it, and a project's idle instances cost next to nothing.
    if (midiMessages.isEmpty() && ! anyVoiceSounds() && masterChain.restsOnSilence())
    {
        // The meter reads zero rather than the last loud block's level.
        outputLevel.store (0.0f, std::memory_order_relaxed);
        return;
    }

    synth.beginBlock();
    synth.renderNextBlock (buffer, midiMessages, 0, numSamples);

    masterChain.process (buffer, numSamples, numOutputs, synth.getSoundOffs());
    MasterChain::publishLevel (buffer, numSamples, outputLevel);
}

bool PadProcessor::anyVoiceSounds() const
{
    return std::any_of (padVoices.begin(), padVoices.end(), [] (const PadVoice* voice) { return voice->isVoiceActive(); });
}

// The longest release plus the chain's longest ring covers a note released at full release time.
double PadProcessor::getTailLengthSeconds() const { return longestReleaseSeconds + MasterChain::longestRingSeconds(); }
bool PadProcessor::acceptsMidi() const { return true; }
bool PadProcessor::producesMidi() const { return false; }
bool PadProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PadProcessor::createEditor() { return new PadEditor (*this); }
bool PadProcessor::hasEditor() const { return true; }

int PadProcessor::getNumPrograms() { return static_cast<int> (Presets::getFactoryPresets().size()); }
int PadProcessor::getCurrentProgram() { return currentProgram; }

void PadProcessor::setCurrentProgram (int index)
{
    // An index outside the factory list is ignored: the current program and the chosen preset stay
    // as they were.
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram = index;
    const auto& preset = Presets::getFactoryPresets()[static_cast<size_t> (index)];
    chosenPreset = preset;
    chosenIsProgram = true;
    // Values are in the parameters' own units and are normalised before being set; an id the tree
    // lacks is skipped. Unlike applyUserPreset, no change gesture is opened.
    for (const auto& [id, value] : preset.values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void PadProcessor::applyUserPreset (const Presets::Preset& preset)
{
    // Gathering the parameters first lets every begin gesture come before the first change and
    // every end gesture after the last.
    std::vector<juce::RangedAudioParameter*> touched;
    for (const auto& [id, value] : preset.values)
        if (auto* parameter = apvts.getParameter (id))
            touched.push_back (parameter);

    for (auto* parameter : touched)
        parameter->beginChangeGesture();
    for (const auto& [id, value] : preset.values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    for (auto* parameter : touched)
        parameter->endChangeGesture();

    chosenPreset = preset;
    chosenIsProgram = false;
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

    // After a restore the sound belongs to no preset, so the box shows its dash.
    apvts.replaceState (SavedState::prepareForRestore (tree, getParameters()));
    chosenPreset.reset();

    // The last word on what a project file can do: no parameter is left outside its range.
    for (auto* parameter : getParameters())
        if (const auto value = parameter->getValue(); ! (value >= 0.0f && value <= 1.0f))
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

bool PadProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();
    // Mono and stereo outputs are accepted; any other layout is refused.
    if (mainOutput == juce::AudioChannelSet::mono())
        return true;
    return mainOutput == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Hosts get the default instruction set.
    return new PadProcessor();
}
