#include "tools/host/PluginLoader.h"

#include "tools/host/Lv2Bundle.h"
#include "tools/host/StandardErrorCapture.h"

#include <lilv/lilv.h>

namespace zel::host
{
juce::File defaultPluginPath()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/ZEL PAD.vst3");
}

namespace
{
// The folder of a bundle's binaries for this processor, as the VST3 SDK names them.
#if defined(__aarch64__)
constexpr const char* moduleFolder = "Contents/aarch64-linux";
#else
constexpr const char* moduleFolder = "Contents/x86_64-linux";
#endif
} // namespace

juce::File findModuleBinary (const juce::File& bundle)
{
    return bundle.getChildFile (moduleFolder).getChildFile (bundle.getFileNameWithoutExtension() + ".so");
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

    return juce::Result::fail (bundle.getFullPathName() + " is not a plug-in bundle (expected a folder *.vst3 with " + moduleFolder
                               + "/*.so, or *.lv2 with manifest.ttl)");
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
    // A bundle that describes no plug-in is told apart from one whose plug-in will not load.
    Lv2BundleContents contents;
    if (const auto read = readLv2Bundle (bundle, contents); read.failed())
    {
        error = read.getErrorMessage();
        return nullptr;
    }

    // lilv writes to stderr while JUCE loads a bundle: an "invalid URI" error for every load (JUCE
    // also looks the bundle's path up as if it were a URI) and its own words for a library it
    // cannot open, which zelpad reports in one line of its own.
    const StandardErrorCapture quiet;
    juce::LV2PluginFormat format;
    return instantiate (format, bundle.getFullPathName(), "could not load an LV2 plug-in from " + bundle.getFullPathName(), sampleRate, blockSize, error);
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

// JUCE's LV2 hosting reads every bundle in ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2 as it starts,
// and lilv keeps the first copy of a plug-in URI it meets: any copy installed there would stand in
// for the bundle zelpad is given. The link routes that one call here (--wrap, see tools/CMakeLists.txt),
// and it reads nothing: JUCE then reads the given bundle alone, by its path.
extern "C" void __wrap_lilv_world_load_all (LilvWorld*)
{
}
