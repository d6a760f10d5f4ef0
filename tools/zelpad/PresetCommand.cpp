/*
 * Implements the preset subcommand, which loads the plug-in, applies the shared setup options and
 * writes its state as a .vstpreset without rendering. The destination is either --out or a named
 * user preset, never both. runPreset resolves the destination before loading the plug-in, so a bad
 * path fails early, and calls host::writeOutput only once a non-empty state has been obtained.
 */
#include "tools/zelpad/Commands.h"
#include "tools/zelpad/SharedOptions.h"

#include "tools/host/OutputTarget.h"
#include "tools/host/PendingOutput.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/PresetFile.h"
#include "tools/host/UserPresetFolder.h"

#include <iostream>

namespace zel::cli
{
namespace
{
const char* const presetHelp = R"(Writes a VST3 preset file (.vstpreset, Steinberg's format: the plug-in's class ID and its
component and controller states) without rendering, for any VST3 host to load, or for
zelpad render --state-in. --name NAME keeps it among your own presets, in
~/.vst3/presets/ZEL Audio/ZEL PAD/NAME.vstpreset, where the plug-in's preset box and Linux VST3
hosts find it (and zelpad render --state-in NAME); a preset of that name is replaced.)";

// Validator for --out: accepts any text ending in .vstpreset, ignoring case (so 'a.VSTPRESET'
// passes), and stores it unchanged.
juce::Result readPresetName (const juce::String& text, juce::String& name)
{
    if (! text.endsWithIgnoreCase (".vstpreset"))
        return juce::Result::fail ("a preset file's name must end in .vstpreset");
    name = text;
    return juce::Result::ok();
}

// Validator for --name. checkUserPresetName sees the raw text, but the stored name is trimmed, so
// ' pad ' becomes 'pad'.
juce::Result readUserPresetName (const juce::String& text, juce::String& name)
{
    if (const auto valid = host::checkUserPresetName (text); valid.failed())
        return valid;
    name = text.trim();
    return juce::Result::ok();
}

struct PresetOptions
{
    PluginSetup setup;
    juce::String out;
    juce::String name;

    void addTo (CLI::App& command)
    {
        auto* outOption = addOption (command, "--out", out, readPresetName, "FILE.vstpreset", "output file, NAME.vstpreset");
        // Makes CLI11 reject --name together with --out as a usage error. Giving neither is caught
        // later, in runPreset.
        addOption (command, "--name", name, readUserPresetName, "NAME", "keep it as your own preset NAME (see below)")->excludes (outOption);
        setup.addTo (command);
    }
};

// The steps run in this order: a destination must be given, the user folder is created for --name,
// the target is resolved, the plug-in is loaded and must be VST3, the setup is applied, and the
// state is written.
int runPreset (const PresetOptions& options)
{
    if (options.out.isEmpty() && options.name.isEmpty())
        return reportUsageError ("preset", "say where the preset goes: --out FILE.vstpreset, or --name NAME for your own presets");
    if (options.name.isNotEmpty())
        if (const auto created = host::userPresetFolder().createDirectory(); created.failed())
            return reportError ("cannot create the preset folder " + host::userPresetFolder().getFullPathName() + ": " + created.getErrorMessage(), exitFailure);

    host::OutputTarget output;
    // With --name the target becomes the full path of NAME.vstpreset in the user folder, so
    // resolveOutputTarget always receives a path.
    const auto target = options.name.isNotEmpty() ? host::userPresetFile (options.name).getFullPathName() : options.out;
    if (const auto resolved = host::resolveOutputTarget (target, "a preset", output); resolved.failed())
        return reportError (resolved.getErrorMessage(), exitFailure);

    juce::String error;
    const auto instance = host::loadPlugin (options.setup.bundle, host::defaultSampleRate, host::defaultBlockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);
    // A .vstpreset carries a VST3 class ID and states, so a plug-in loaded from any other format
    // is refused here, after loading.
    if (host::formatOf (*instance) != host::PluginFormat::vst3)
        return reportError ("a .vstpreset is made from the VST3 bundle, not from " + options.setup.bundle.getFullPathName(), exitFailure);
    // A nonzero status from apply becomes the command's exit status without further output.
    if (const auto status = options.setup.apply (*instance, "preset"); status != 0)
        return status;

    const auto preset = host::getPresetFile (*instance);
    if (preset.isEmpty())
        return reportError ("the plug-in gave no state to save", exitFailure);
    if (const auto written = host::writeOutput (output, preset); written.failed())
        return reportError (written.getErrorMessage(), exitFailure);

    // The summary names the output as output.given and gives the preset's size in bytes.
    std::cout << output.given << ": VST3 preset of ZEL PAD, " << static_cast<int> (preset.getSize()) << " bytes" << std::endl;
    return 0;
}
} // namespace

void addPresetCommand (CLI::App& zelpad, Commands& commands)
{
    addCommand (zelpad, commands, "preset", "write a .vstpreset of the plug-in's settings without rendering", presetHelp, runPreset);
}
} // namespace zel::cli
