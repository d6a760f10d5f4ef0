#include "plugin/SavedState.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace SavedState
{
namespace
{
// Far deeper than any parameter tree, far shallower than what would exhaust the stack.
constexpr int maximumDepth = 32;

// Type markers of the framework's binary var encoding.
enum : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Walks the encoding without building anything, insisting that every count is
// non-negative and fits in the bytes that remain.
class StreamCheck
{
public:
    StreamCheck (const std::uint8_t* bytes, size_t size) : data (bytes), end (size) {}

    bool tree (int depth)
    {
        if (depth > maximumDepth || ! nonEmptyString())
            return false;

        int numProperties = 0;
        if (! count (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! nonEmptyString() || ! value (depth + 1))
                return false;

        int numChildren = 0;
        if (! count (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    size_t remaining() const { return end - position; }

    bool skip (size_t numBytes)
    {
        if (numBytes > remaining())
            return false;
        position += numBytes;
        return true;
    }

    // A type or property name. It must be valid UTF-8: the framework writes a name back with as
    // many bytes as it decodes from it, so an invalid one would come out cut short, without its
    // terminator, and the next saved state would not read back.
    bool nonEmptyString()
    {
        const auto* start = data + position;
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (start, 0, remaining()));
        if (terminator == nullptr || terminator == start)
            return false;
        const auto length = static_cast<size_t> (terminator - start);
        if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (start), static_cast<int> (length)))
            return false;
        position += length + 1;
        return true;
    }

    // A compressed int as the framework writes it, accepted only when it is a
    // non-negative count no larger than the bytes left to hold its items.
    bool count (int& result)
    {
        if (remaining() < 1)
            return false;
        const auto sizeByte = data[position++];
        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);
        if (numBytes > 4 || numBytes > remaining())
            return false;

        std::uint32_t magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (data[position + i]) << (8 * i);
        position += numBytes;

        const bool negative = (sizeByte & 0x80) != 0;
        if ((negative && magnitude != 0) || magnitude > remaining())
            return false;
        result = static_cast<int> (magnitude);
        return true;
    }

    bool value (int depth)
    {
        if (depth > maximumDepth)
            return false;

        int numBytes = 0;
        if (! count (numBytes))
            return false;
        if (numBytes == 0)
            return true;

        const auto payload = static_cast<size_t> (numBytes - 1);
        if (remaining() < 1)
            return false;
        const auto marker = data[position++];

        switch (marker)
        {
            case markerInt: return skip (4);
            case markerInt64:
            case markerDouble: return skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;
            case markerArray:
            {
                int numItems = 0;
                if (! count (numItems))
                    return false;
                for (int i = 0; i < numItems; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            case markerString:
            case markerBinary:
            default: return skip (payload);
        }
    }

    const std::uint8_t* data;
    size_t end;
    size_t position = 0;
};
} // namespace

juce::ValueTree read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    const auto size = static_cast<size_t> (sizeInBytes);
    if (! StreamCheck (static_cast<const std::uint8_t*> (data), size).tree (0))
        return {};

    juce::MemoryInputStream stream (data, size, false);
    return juce::ValueTree::readFromStream (stream);
}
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
