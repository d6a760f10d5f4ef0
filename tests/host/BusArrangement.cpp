/*
 * Proposes a speaker arrangement for the plug-in's one output bus in four steps: it turns the JUCE
 * channel set into a VST3 arrangement, finds the plug-in's IComponent through JUCE's extensions
 * visitor, asks that component for IAudioProcessor, and proposes the arrangement with no input
 * buses. A proposal counts as accepted only if setBusArrangements returns kResultTrue and the
 * output arrangement read back afterwards equals the one proposed. Whatever the outcome, the
 * earlier arrangement is proposed again and the interface is released before returning.
 */
#include "tests/host/BusArrangement.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <optional>

namespace zel::test
{
namespace
{
using namespace Steinberg;

// Any set other than these four yields nullopt, and the caller then returns false without touching
// the plug-in.
std::optional<Vst::SpeakerArrangement> toArrangement (const juce::AudioChannelSet& set)
{
    if (set.isDisabled())
        return Vst::SpeakerArr::kEmpty;
    if (set == juce::AudioChannelSet::mono())
        return Vst::SpeakerArr::kMono;
    if (set == juce::AudioChannelSet::stereo())
        return Vst::SpeakerArr::kStereo;
    if (set == juce::AudioChannelSet::create5point1())
        return Vst::SpeakerArr::k51;
    return std::nullopt;
}

Vst::IComponent* findComponent (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        // Only a VST3 instance calls this; for any other format the component stays null.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}
} // namespace

bool proposeOutputArrangement (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& output)
{
    const auto proposed = toArrangement (output);
    auto* component = findComponent (instance);
    if (! proposed.has_value() || component == nullptr)
        return false;

    void* queried = nullptr;
    // A successful queryInterface hands back a counted reference, which the release at the end
    // gives back.
    if (component->queryInterface (Vst::IAudioProcessor_iid, &queried) != kResultOk || queried == nullptr)
        return false;
    auto* processor = static_cast<Vst::IAudioProcessor*> (queried);

    // Stays stereo if the read fails, because the read's result is not checked.
    Vst::SpeakerArrangement previous = Vst::SpeakerArr::kStereo;
    processor->getBusArrangement (Vst::kOutput, 0, previous);

    // No input buses, but never a null pointer: some plug-ins read through it regardless.
    Vst::SpeakerArrangement noInputs = Vst::SpeakerArr::kEmpty;
    auto requested = *proposed;
    Vst::SpeakerArrangement actual = Vst::SpeakerArr::kEmpty;
    const auto accepted = processor->setBusArrangements (&noInputs, 0, &requested, 1) == kResultTrue
        && processor->getBusArrangement (Vst::kOutput, 0, actual) == kResultTrue
        && actual == requested;

    // The restoring call's result is ignored; the answer is already decided.
    processor->setBusArrangements (&noInputs, 0, &previous, 1);
    processor->release();
    return accepted;
}
} // namespace zel::test
