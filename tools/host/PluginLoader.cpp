#include "tools/host/PluginLoader.h"

#include "tools/host/Lv2Bundle.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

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

// While it lives, HOME names a folder that does not exist: JUCE's LV2 hosting reads ~/.lv2 as it
// starts, and lilv keeps the first bundle it meets for a plug-in URI, so a copy the user installed
// there would stand in for the bundle asked for. Nothing else runs meanwhile; the plug-in itself
// is made after, with the user's HOME.
class ScopedHomeElsewhere
{
public:
    ScopedHomeElsewhere()
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;
        const auto nowhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelpad-empty-home", {});
        setenv ("HOME", nowhere.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHomeElsewhere()
    {
        if (previous.has_value())
            setenv ("HOME", previous->c_str(), 1);
        else
            unsetenv ("HOME");
    }

private:
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedHomeElsewhere)
};

// lilv warns on stderr about every other bundle it reads (duplicates, reloads): not the user's
// business. Standard error goes to /dev/null while it reads.
class ScopedQuietStandardError
{
public:
    ScopedQuietStandardError()
    {
        std::fflush (stderr);
        const int nothing = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nothing >= 0)
        {
            saved = fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
            if (saved >= 0)
                dup2 (nothing, STDERR_FILENO);
            close (nothing);
        }
    }

    ~ScopedQuietStandardError()
    {
        std::fflush (stderr);
        if (saved < 0)
            return;
        dup2 (saved, STDERR_FILENO);
        close (saved);
    }

private:
    int saved = -1;

    JUCE_DECLARE_NON_COPYABLE (ScopedQuietStandardError)
};

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    Lv2BundleContents contents;
    if (const auto read = readLv2Bundle (bundle, contents); read.failed())
    {
        error = read.getErrorMessage();
        return nullptr;
    }

    const ScopedQuietStandardError quiet;
    std::unique_ptr<juce::LV2PluginFormat> format;
    {
        const ScopedHomeElsewhere homeElsewhere;
        format = std::make_unique<juce::LV2PluginFormat>();
    }

    // Given the bundle's path, JUCE loads that bundle alone and finds the plug-in by it. Found by
    // its URI alone, it is a copy installed system-wide that lilv met first.
    juce::OwnedArray<juce::PluginDescription> sameUri;
    format->findAllTypesForFile (sameUri, contents.pluginUri);
    const auto notFound = sameUri.isEmpty() ? "could not load an LV2 plug-in from " + bundle.getFullPathName()
                                            : "could not load " + bundle.getFullPathName() + ": a copy of " + contents.pluginUri
            + " installed system-wide (in /usr/lib/lv2 or /usr/local/lib/lv2) hides it from JUCE's LV2 hosting";
    return instantiate (*format, bundle.getFullPathName(), notFound, sampleRate, blockSize, error);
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
