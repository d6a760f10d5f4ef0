#include "tools/host/PluginLoader.h"

#include "tools/host/Lv2Bundle.h"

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

juce::Result checkBundle (const juce::File& bundle, PluginFormat& format)
{
    if (! bundle.exists())
        return juce::Result::fail ("no plug-in at " + bundle.getFullPathName());

    if (bundle.isDirectory() && bundle.hasFileExtension (".vst3") && findModuleBinary (bundle).existsAsFile())
    {
        format = PluginFormat::vst3;
        return juce::Result::ok();
    }
    if (bundle.isDirectory() && bundle.hasFileExtension (".lv2") && bundle.getChildFile ("manifest.ttl").existsAsFile())
    {
        format = PluginFormat::lv2;
        return juce::Result::ok();
    }

    return juce::Result::fail (bundle.getFullPathName()
                               + " is not a plug-in bundle (expected a folder *.vst3 with Contents/x86_64-linux/*.so, or *.lv2 with manifest.ttl)");
}

PluginFormat formatOf (const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().pluginFormatName == juce::LV2PluginFormat::getFormatName() ? PluginFormat::lv2 : PluginFormat::vst3;
}

namespace
{
std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::String& identifier,
                                                        const juce::String& notFoundError,
                                                        double sampleRate,
                                                        int blockSize,
                                                        juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);

    if (types.isEmpty())
    {
        error = notFoundError;
        return nullptr;
    }

    juce::String loadError;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, loadError);

    if (instance == nullptr)
        error = "could not instantiate " + identifier + (loadError.isEmpty() ? juce::String() : ": " + loadError);

    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3Plugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    return instantiate (format, bundle.getFullPathName(), "could not load a VST3 plug-in from " + bundle.getFullPathName(), sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    Lv2BundleContents contents;
    if (const auto read = readLv2Bundle (bundle, contents); read.failed())
    {
        error = read.getErrorMessage();
        return nullptr;
    }

    // JUCE's LV2 hosting reads ~/.lv2 and /usr/lib/lv2 first, and lilv keeps the first bundle it
    // meets for a plug-in URI: an installed copy elsewhere would stand in for this bundle.
    juce::LV2PluginFormat format;
    const auto folder = bundle.getParentDirectory();
    const auto searchedAnyway = format.getDefaultLocationsToSearch().isFileInPath (bundle, false);
    juce::OwnedArray<juce::PluginDescription> types;
    if (! searchedAnyway)
    {
        format.findAllTypesForFile (types, contents.pluginUri);
        if (! types.isEmpty())
        {
            error = "could not load " + bundle.getFullPathName() + ": a copy of " + contents.pluginUri + " installed elsewhere, as in ~/.lv2, hides it";
            return nullptr;
        }
    }

    // Handing JUCE the bundle's path would make lilv try the path as a plug-in URI and complain;
    // loading the folder and naming the URI keeps it quiet.
    format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
    return instantiate (format, contents.pluginUri, "could not load an LV2 plug-in from " + bundle.getFullPathName(), sampleRate, blockSize, error);
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    PluginFormat format {};
    if (const auto checked = checkBundle (bundle, format); checked.failed())
    {
        error = checked.getErrorMessage();
        return nullptr;
    }

    return format == PluginFormat::lv2 ? loadLv2Plugin (bundle, sampleRate, blockSize, error)
                                       : loadVst3Plugin (bundle, sampleRate, blockSize, error);
}
} // namespace zel::host
