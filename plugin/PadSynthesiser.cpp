/*
 * Adds two things to the framework synthesiser: an All Sound Off that cuts every voice and its
 * steal fade at once, and voice stealing done in a fixed array. renderVoices records how far the
 * block has been rendered. When handleMidiEvent meets All Sound Off, it logs that sample position
 * in soundOffs. beginBlock clears both and must run before each block.
 */
#include "plugin/PadSynthesiser.h"

#include "plugin/PadVoice.h"

#include <algorithm>
#include <array>

void PadSynthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    if (! message.isAllSoundOff())
    {
        juce::Synthesiser::handleMidiEvent (message);
        return;
    }

    // Channel 0 reaches every channel. Cutting without tail-off makes each sounding PadVoice start
    // its steal fade, which the loop below then drops, so this order matters.
    allNotesOff (0, false);
    for (auto* voice : voices)
        if (auto* padVoice = dynamic_cast<PadVoice*> (voice))
            padVoice->dropFade();

    // The framework renders up to each event before handling it, so renderedTo is this message's
    // sample position.
    soundOffs.add (renderedTo);
}

void PadSynthesiser::beginBlock() noexcept
{
    renderedTo = 0;
    soundOffs = {};
}

void PadSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    juce::Synthesiser::renderVoices (outputAudio, startSample, numSamples);
    renderedTo = startSample + numSamples;
}

juce::SynthesiserVoice* PadSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                          int midiChannel,
                                                          int midiNoteNumber) const
{
    // The candidate array holds only maximumVoices entries, so a larger voice count uses the
    // framework's policy.
    if (voices.size() > maximumVoices)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    // Candidates, oldest first; the lowest and highest notes still held are protected.
    std::array<juce::SynthesiserVoice*, maximumVoices> candidates {};
    size_t numCandidates = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;

        candidates[numCandidates++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    const auto first = candidates.begin();
    const auto last = first + numCandidates;
    std::sort (first, last, [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With a single held note, the lowest note takes precedence.
    if (top == low)
        top = nullptr;

    const auto oldest = [&] (auto&& accept) -> juce::SynthesiserVoice* {
        const auto found = std::find_if (first, last, accept);
        return found != last ? *found : nullptr;
    };
    const auto unprotected = [&] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    // Preference runs: a voice already on this note, then the oldest released, then the oldest
    // with its key up, then any unprotected. With 40, 52 and 64 held, 70 released and 60 arriving,
    // 70's voice is taken.
    if (auto* voice = oldest ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;
    if (auto* voice = oldest ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;
    if (auto* voice = oldest ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;
    // If no voice can play the sound, top and low are both null and null is returned.
    if (auto* voice = oldest (unprotected))
        return voice;

    // Only protected voices remain: the bass note keeps sounding.
    return top != nullptr ? top : low;
}
