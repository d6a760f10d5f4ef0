/*
 * Implements the info subcommand, which prints how a host sees the plug-in, as text or as one JSON
 * object. runInfo checks the bundle, reads the VST3 factory straight from the module binary unless
 * the bundle is LV2, loads the plug-in at the default rate and block size, and collects the
 * program names. It then hands everything to either toJson or toText. Both walk the same sources
 * in the same order: description, factory and classes, buses and MIDI, tail (VST3 only),
 * automatable parameters, programs and user presets. Any failure returns exitFailure before
 * anything is printed.
 */
#include "tools/zelpad/Commands.h"
#include "tools/zelpad/SharedOptions.h"

#include "tools/host/HostedParameters.h"
#include "tools/host/Lv2Bundle.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Programs.h"
#include "tools/host/RawFactory.h"
#include "tools/host/UserPresetFolder.h"

#include <iostream>
#include <optional>

namespace zel::cli
{
namespace
{
// Becomes the footer of the info command's help through addCommand, shown after CLI11's option
// list.
const char* const infoHelp = R"(Describes the plug-in as a VST3 host sees it: the factory and its classes (read from the
module binary itself), the buses, the automatable parameters in the plug-in's order, the
programs and then your own presets (~/.vst3/presets/ZEL Audio/ZEL PAD/), each one that cannot
be loaded with the reason, as the plug-in's preset box shows it.
Given an LV2 bundle, describes it as an LV2 host sees it, without the VST3 factory, with the
programs in the plug-in's order.)";

// addCommand keeps one shared instance of this struct, which CLI11 fills while parsing and runInfo
// reads afterwards.
struct InfoOptions
{
    juce::File bundle;
    bool json = false;

    void addTo (CLI::App& command)
    {
        // Declares the plug-in bundle option from SharedOptions.h, so info takes the bundle the
        // same way as the other commands.
        addPluginOption (command, bundle);
        command.add_flag ("--json", json, "print one JSON object instead of text");
    }
};

// Lower-case hex with a 0x prefix and no padding, so 255 prints as 0xff.
juce::String hex (juce::int64 value)
{
    return "0x" + juce::String::toHexString (value);
}

// Builds one JSON object per factory class. flags is passed as int64, the widest integer a
// juce::var holds.
juce::var toVar (const host::FactoryClass& factoryClass)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("category", factoryClass.category);
    object->setProperty ("name", factoryClass.name);
    object->setProperty ("subCategories", factoryClass.subCategories);
    object->setProperty ("vendor", factoryClass.vendor);
    object->setProperty ("version", factoryClass.version);
    object->setProperty ("sdkVersion", factoryClass.sdkVersion);
    object->setProperty ("classId", factoryClass.classId);
    object->setProperty ("flags", static_cast<juce::int64> (factoryClass.flags));
    object->setProperty ("cardinality", factoryClass.cardinality);
    return juce::var (object.get());
}

// vst3Id is left out when it is 0, which matches the '-' the text table prints in that case.
juce::var toVar (const host::HostedParameter& parameter)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("index", parameter.index);
    if (parameter.vst3Id != 0)
        object->setProperty ("vst3Id", static_cast<juce::int64> (parameter.vst3Id));
    object->setProperty ("id", parameter.id);
    object->setProperty ("name", parameter.name);
    object->setProperty ("default", parameter.defaultValue);
    object->setProperty ("defaultText", parameter.defaultText);
    object->setProperty ("minimumText", parameter.minimumText);
    object->setProperty ("maximumText", parameter.maximumText);
    return juce::var (object.get());
}

// Returns an array of one object per bus in the given direction, and an empty array when there are
// none. The juce::Array converts to var on return.
juce::var busesToVar (juce::AudioPluginInstance& instance, bool isInput)
{
    juce::Array<juce::var> buses;
    for (int i = 0; i < instance.getBusCount (isInput); ++i)
    {
        const auto* bus = instance.getBus (isInput, i);
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("name", bus->getName());
        object->setProperty ("layout", bus->getCurrentLayout().getDescription());
        object->setProperty ("channels", bus->getNumberOfChannels());
        buses.add (juce::var (object.get()));
    }
    return buses;
}

// Builds the --json document. The factory and tail keys appear only when a factory was read, which
// means only for VST3 bundles, so a reader must treat both as optional.
juce::var toJson (const juce::File& bundle, juce::AudioPluginInstance& instance, const std::optional<host::FactoryInfo>& factory, const juce::StringArray& programNames)
{
    const auto description = instance.getPluginDescription();

    juce::DynamicObject::Ptr root (new juce::DynamicObject());
    root->setProperty ("plugin", bundle.getFullPathName());
    root->setProperty ("name", description.name);
    root->setProperty ("vendor", description.manufacturerName);
    root->setProperty ("version", description.version);

    if (factory.has_value())
    {
        juce::DynamicObject::Ptr factoryObject (new juce::DynamicObject());
        factoryObject->setProperty ("vendor", factory->vendor);
        factoryObject->setProperty ("url", factory->url);
        factoryObject->setProperty ("email", factory->email);
        factoryObject->setProperty ("flags", factory->flags);
        juce::Array<juce::var> classes;
        for (const auto& factoryClass : factory->classes)
            classes.add (toVar (factoryClass));
        factoryObject->setProperty ("classes", classes);
        root->setProperty ("factory", juce::var (factoryObject.get()));
    }

    juce::DynamicObject::Ptr busesObject (new juce::DynamicObject());
    busesObject->setProperty ("inputs", busesToVar (instance, true));
    busesObject->setProperty ("outputs", busesToVar (instance, false));
    busesObject->setProperty ("midiInput", instance.acceptsMidi());
    busesObject->setProperty ("midiOutput", instance.producesMidi());
    root->setProperty ("buses", juce::var (busesObject.get()));
    // LV2 has no way for a plug-in to tell its tail; a VST3 one reports it.
    if (factory.has_value())
        root->setProperty ("tail", instance.getTailLengthSeconds());

    juce::Array<juce::var> parameters;
    // The parameter list is queried again from the instance here, separately from toText, so both
    // views come out in the plug-in's order.
    for (const auto& parameter : host::listAutomatableParameters (instance))
        parameters.add (toVar (parameter));
    root->setProperty ("parameters", parameters);

    juce::Array<juce::var> programs;
    for (const auto& name : programNames)
        programs.add (name);
    root->setProperty ("programs", programs);

    // User presets are read from the preset folder on disk, not from the loaded instance. usable
    // is true exactly when problem is empty, and the problem key is written only when it is not.
    juce::Array<juce::var> userPresets;
    for (const auto& preset : host::listUserPresets())
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("name", preset.name);
        object->setProperty ("usable", preset.problem.isEmpty());
        if (preset.problem.isNotEmpty())
            object->setProperty ("problem", preset.problem);
        userPresets.add (juce::var (object.get()));
    }
    root->setProperty ("userPresets", userPresets);

    return juce::var (root.get());
}

// Appends one line per bus, or a single 'no audio input' or 'no audio output' line when the
// direction has no buses.
void printBuses (juce::AudioPluginInstance& instance, bool isInput, juce::String& text)
{
    const juce::String direction = isInput ? "input" : "output";
    if (instance.getBusCount (isInput) == 0)
        text << "  no audio " << direction << "\n";

    for (int i = 0; i < instance.getBusCount (isInput); ++i)
    {
        const auto* bus = instance.getBus (isInput, i);
        text << "  audio " << direction << " " << i << " \"" << bus->getName() << "\": "
             << bus->getCurrentLayout().getDescription() << " (" << bus->getNumberOfChannels() << " channels)\n";
    }
}

// Produces the text counterpart of toJson, with its sections in the same order.
juce::String toText (const juce::File& bundle, juce::AudioPluginInstance& instance, const std::optional<host::FactoryInfo>& factory, const juce::StringArray& programs)
{
    const auto description = instance.getPluginDescription();
    juce::String text;

    // JUCE's LV2 hosting reads no version.
    text << description.name << (description.version.isEmpty() ? juce::String() : " " + description.version) << " by "
         << description.manufacturerName << "\n"
         << "Bundle: " << bundle.getFullPathName() << "\n\n";

    if (factory.has_value())
    {
        text << "Factory: vendor \"" << factory->vendor << "\", url \"" << factory->url << "\", email \"" << factory->email
             << "\", flags " << hex (factory->flags) << "\n";
        for (size_t i = 0; i < factory->classes.size(); ++i)
        {
            const auto& factoryClass = factory->classes[i];
            text << "  class " << static_cast<int> (i) << ": " << factoryClass.category << "\n"
                 << "    name \"" << factoryClass.name << "\", subcategories \"" << factoryClass.subCategories << "\", vendor \""
                 << factoryClass.vendor << "\"\n"
                 << "    version \"" << factoryClass.version << "\", SDK \"" << factoryClass.sdkVersion << "\"\n"
                 << "    class ID " << factoryClass.classId << ", flags " << hex (factoryClass.flags) << ", cardinality "
                 << hex (factoryClass.cardinality) << "\n";
        }
        text << "\n";
    }

    text << "Buses:\n";
    printBuses (instance, true, text);
    printBuses (instance, false, text);
    text << "  MIDI input: " << (instance.acceptsMidi() ? "yes" : "no") << ", MIDI output: " << (instance.producesMidi() ? "yes" : "no") << "\n";
    if (factory.has_value())
        text << "Tail: " << instance.getTailLengthSeconds() << " s\n";

    // The columns are fixed pad widths (7, 12, 9, 12, 22, 14). paddedRight never truncates, so a
    // longer value pushes the rest of its row to the right.
    text << "\nAutomatable parameters (the plug-in's order):\n"
         << "  " << juce::String ("index").paddedRight (' ', 7) << juce::String ("VST3 ID").paddedRight (' ', 12)
         << juce::String ("ID").paddedRight (' ', 9) << juce::String ("name").paddedRight (' ', 12)
         << juce::String ("default").paddedRight (' ', 22) << juce::String ("at 0").paddedRight (' ', 14) << "at 1\n";
    for (const auto& parameter : host::listAutomatableParameters (instance))
    {
        // Shows the default value to 4 decimals with trailing zeros, then its text. For example,
        // 0.5 with the text '50 %' gives '0.5000 (50 %)'.
        const auto defaultColumn = juce::String (parameter.defaultValue, 4) + " (" + parameter.defaultText + ")";
        const auto vst3Id = parameter.vst3Id != 0 ? juce::String (parameter.vst3Id) : juce::String ("-");
        text << "  " << juce::String (parameter.index).paddedRight (' ', 7) << vst3Id.paddedRight (' ', 12)
             << (parameter.id.isEmpty() ? juce::String ("-") : parameter.id).paddedRight (' ', 9) << parameter.name.paddedRight (' ', 12)
             << defaultColumn.paddedRight (' ', 22) << parameter.minimumText.paddedRight (' ', 14) << parameter.maximumText << "\n";
    }

    text << "\nPrograms:\n";
    for (int i = 0; i < programs.size(); ++i)
        text << "  " << i << " " << programs[i] << "\n";

    // Listed from the user preset folder whatever the bundle's format, so an LV2 bundle still
    // shows the VST3 presets.
    const auto userPresets = host::listUserPresets();
    text << "\nYour presets (" << host::userPresetFolder().getFullPathName() << "):\n";
    if (userPresets.empty())
        text << "  none\n";
    // As the editor's preset box greys them, with the reason.
    for (const auto& preset : userPresets)
        text << "  " << preset.name << (preset.problem.isEmpty() ? juce::String() : " (cannot be loaded: " + preset.problem + ")") << "\n";

    return text;
}

// checkBundle must run first because the format it sets decides two things: whether the raw
// factory is read, and whether the program names come from the LV2 bundle's files. Every failing
// step returns exitFailure before anything reaches stdout.
int runInfo (const InfoOptions& options)
{
    const auto& bundle = options.bundle;

    host::PluginFormat format {};
    if (const auto checked = host::checkBundle (bundle, format); checked.failed())
        return reportError (checked.getErrorMessage(), exitFailure);

    // An LV2 bundle has no VST3 factory to read.
    const auto isLv2 = format == host::PluginFormat::lv2;
    // Left empty for LV2. toJson and toText check this to skip the factory section and the tail.
    std::optional<host::FactoryInfo> factory;
    if (! isLv2)
    {
        host::FactoryInfo read;
        if (const auto result = host::readRawFactory (bundle, read); result.failed())
            return reportError (result.getErrorMessage(), exitFailure);
        factory = read;
    }

    juce::String error;
    const auto instance = host::loadPlugin (bundle, host::defaultSampleRate, host::defaultBlockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);

    // For LV2 the instance's program names are replaced by the list read from the bundle, which
    // infoHelp promises is in the plug-in's order.
    auto programs = host::getProgramNames (*instance);
    if (isLv2)
    {
        host::Lv2BundleContents contents;
        if (const auto read = host::readLv2Bundle (bundle, contents); read.failed())
            return reportError (read.getErrorMessage(), exitFailure);
        programs = contents.programNames;
    }

    // The JSON comes out on one line ended by endl. The text already ends in newlines, so it is
    // written unchanged.
    if (options.json)
        std::cout << juce::JSON::toString (toJson (bundle, *instance, factory, programs)) << std::endl;
    else
        std::cout << toText (bundle, *instance, factory, programs);

    return 0;
}
} // namespace

// Registers info with CLI11. Its options live in the InfoOptions instance that addCommand creates
// and shares with runInfo.
void addInfoCommand (CLI::App& zelpad, Commands& commands)
{
    addCommand (zelpad, commands, "info", "describe the plug-in as a host sees it", infoHelp, runInfo);
}
} // namespace zel::cli
