#pragma once

#include "plugin/SavedStateCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The component state a VST3 host keeps for the plug-in, in a project or a .vstpreset: the
// processor's own state, then what JUCE's VST3 client appends to it (a zero, its private data,
// that data's size and a marker). Plain C++ and header-only, so that the plug-in's preset box
// and zelpad decide by one rule whether a state is the plug-in's.
namespace ComponentState
{
inline constexpr std::string_view privateDataMarker = "JUCEPrivateData";

// The processor's state within `component`, as JUCE's VST3 client takes the appended part off;
// false when that part gives a size the bytes cannot hold.
inline bool processorState (std::string_view component, std::string_view& state)
{
    state = component;
    const auto sizeField = sizeof (std::uint64_t);
    if (component.size() < privateDataMarker.size() + sizeField
        || component.substr (component.size() - privateDataMarker.size()) != privateDataMarker)
        return true;

    std::uint64_t privateSize = 0;
    const auto sizeAt = component.size() - privateDataMarker.size() - sizeField;
    for (std::size_t i = sizeField; i-- > 0;)
        privateSize = (privateSize << 8) | static_cast<unsigned char> (component[sizeAt + i]);

    const auto appended = privateDataMarker.size() + 2 * sizeField;
    if (component.size() < appended || privateSize > component.size() - appended)
        return false;
    state = component.substr (0, component.size() - appended - static_cast<std::size_t> (privateSize));
    return true;
}

// Whether the plug-in restores `component`. It ignores any other state and keeps its settings,
// so a host (or zelpad) that hands it one would go on with settings nobody chose.
inline bool isRestorable (std::string_view component)
{
    std::string_view state;
    return processorState (component, state) && SavedState::isReadable (state);
}
} // namespace ComponentState
