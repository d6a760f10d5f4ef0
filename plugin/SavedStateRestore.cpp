#include "plugin/SavedStateRestore.h"
#include "plugin/SavedStateStream.h"

#include <cmath>
#include <cstring>

namespace SavedState
{
namespace
{
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// A parameter's current value in its own units.
double currentValue (const juce::RangedAudioParameter& parameter)
{
    return static_cast<double> (parameter.convertFrom0to1 (parameter.getValue()));
}

const juce::RangedAudioParameter* findParameter (const juce::Array<juce::AudioProcessorParameter*>& parameters, const juce::var& id)
{
    if (! id.isString())
        return nullptr;
    for (auto* p : parameters)
        if (auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p); parameter != nullptr && parameter->paramID == id.toString())
            return parameter;
    return nullptr;
}

// Property names or strings the framework cannot write back as it read them
// (invalid UTF-8, embedded nulls) would make the next saved state unreadable.
bool savesFaithfully (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream written;
    tree.writeToStream (written);
    const auto reread = read (written.getData(), static_cast<int> (written.getDataSize()));
    if (! reread.isValid())
        return false;

    juce::MemoryOutputStream rewritten;
    reread.writeToStream (rewritten);
    return written.getDataSize() == rewritten.getDataSize()
        && std::memcmp (written.getData(), rewritten.getData(), written.getDataSize()) == 0;
}

// Only a number restores a value: NaN, text, lists, binary data and a missing
// value all keep the parameter's current value, and the range limits the rest.
double restoredValue (const juce::var& stored, const juce::RangedAudioParameter& parameter, double current)
{
    if (! (stored.isDouble() || stored.isInt() || stored.isInt64()))
        return current;

    const auto value = static_cast<double> (stored);
    if (std::isnan (value))
        return current;

    const auto& range = parameter.getNormalisableRange();
    return juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value);
}

} // namespace

juce::ValueTree prepareForRestore (const juce::ValueTree& tree, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // One child per parameter: repeats, unknown IDs and IDs that are not text never
    // reach the framework, which would apply a repeat unchecked and turn a
    // not-a-number ID into text with undefined behaviour. Children keep the order
    // they were saved in, so a state restores and saves again byte for byte.
    juce::ValueTree clean (tree.getType());
    clean.copyPropertiesFrom (tree, nullptr);
    const auto append = [&clean] (const juce::RangedAudioParameter& parameter, double value) {
        clean.appendChild (juce::ValueTree (parameterType, { { idProperty, parameter.paramID }, { valueProperty, value } }), nullptr);
    };

    // The first child naming a parameter wins, as the framework itself looks children up.
    for (const auto& child : tree)
        if (const auto* parameter = findParameter (parameters, child.getProperty (idProperty));
            parameter != nullptr && ! clean.getChildWithProperty (idProperty, parameter->paramID).isValid())
            append (*parameter, restoredValue (child.getProperty (valueProperty), *parameter, currentValue (*parameter)));

    for (auto* p : parameters)
        if (const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (p);
            parameter != nullptr && ! clean.getChildWithProperty (idProperty, parameter->paramID).isValid())
            append (*parameter, currentValue (*parameter));

    if (savesFaithfully (clean))
        return clean;

    juce::ValueTree parametersOnly ("PARAMETERS");
    for (const auto& child : clean)
        parametersOnly.appendChild (child.createCopy(), nullptr);
    return parametersOnly;
}
} // namespace SavedState
