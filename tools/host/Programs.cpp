/*
 * Lists and selects a plug-in's programs by index. getProgramNames asks for each index from 0 up
 * to the count less one. selectProgram checks the index first: with 4 programs, indices 0 to 3 are
 * set and 4 fails.
 */
#include "tools/host/Programs.h"

namespace zel::host
{
juce::StringArray getProgramNames (juce::AudioPluginInstance& instance)
{
    juce::StringArray names;
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        names.add (instance.getProgramName (i));
    return names;
}

juce::Result selectProgram (juce::AudioPluginInstance& instance, int index)
{
    const auto count = instance.getNumPrograms();
    if (index < 0 || index >= count)
        return juce::Result::fail ("program " + juce::String (index) + " does not exist (the plug-in has "
                                   + juce::String (count) + " programs, numbered from 0)");

    instance.setCurrentProgram (index);
    return juce::Result::ok();
}
} // namespace zel::host
