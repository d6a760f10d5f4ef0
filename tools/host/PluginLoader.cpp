#include "tools/host/PluginLoader.h"

namespace zel::host
{
juce::File defaultPluginPath()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/ZEL PAD.vst3");
}

juce::File findModuleBinary (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::Result checkBundle (const juce::File& bundle)
{
    if (! bundle.exists())
        return juce::Result::fail ("no plug-in at " + bundle.getFullPathName());

    if (! bundle.isDirectory() || ! bundle.hasFileExtension (".vst3") || ! findModuleBinary (bundle).existsAsFile())
        return juce::Result::fail (bundle.getFullPathName() + " is not a VST3 bundle (expected a folder *.vst3 with Contents/x86_64-linux/*.so)");

    return juce::Result::ok();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    if (const auto checked = checkBundle (bundle); checked.failed())
    {
        error = checked.getErrorMessage();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "could not load a VST3 plug-in from " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String loadError;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loadError);

    if (instance == nullptr)
        error = "could not instantiate " + bundle.getFullPathName() + (loadError.isEmpty() ? juce::String() : ": " + loadError);

    return instance;
}
} // namespace zel::host
