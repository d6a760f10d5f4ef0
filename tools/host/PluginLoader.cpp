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

namespace
{
std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::File& bundle,
                                                        const juce::String& notFoundError,
                                                        double sampleRate,
                                                        int blockSize,
                                                        juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = notFoundError;
        return nullptr;
    }

    juce::String loadError;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loadError);

    if (instance == nullptr)
        error = "could not instantiate " + bundle.getFullPathName() + (loadError.isEmpty() ? juce::String() : ": " + loadError);

    return instance;
}
} // namespace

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
    return instantiate (format, bundle, "could not load a VST3 plug-in from " + bundle.getFullPathName(), sampleRate, blockSize, error);
}

juce::Result checkLv2Bundle (const juce::File& bundle)
{
    if (! bundle.exists())
        return juce::Result::fail ("no plug-in at " + bundle.getFullPathName());

    if (! bundle.isDirectory() || ! bundle.hasFileExtension (".lv2") || ! bundle.getChildFile ("manifest.ttl").existsAsFile())
        return juce::Result::fail (bundle.getFullPathName() + " is not an LV2 bundle (expected a folder *.lv2 with manifest.ttl)");

    return juce::Result::ok();
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& bundle,
                                                          double sampleRate,
                                                          int blockSize,
                                                          juce::String& error)
{
    if (const auto checked = checkLv2Bundle (bundle); checked.failed())
    {
        error = checked.getErrorMessage();
        return nullptr;
    }

    // JUCE's LV2 hosting reads ~/.lv2 and /usr/lib/lv2 first, and lilv keeps the first bundle it
    // meets for a plug-in URI: an installed copy hides this bundle, which then is not found
    // rather than silently swapped for the other.
    juce::LV2PluginFormat format;
    return instantiate (format,
                        bundle,
                        "could not load an LV2 plug-in from " + bundle.getFullPathName()
                            + " (it describes none, or a copy installed elsewhere, as in ~/.lv2, hides it)",
                        sampleRate,
                        blockSize,
                        error);
}
} // namespace zel::host
