#include "tools/zelpad/Commands.h"
#include "tools/zelpad/SharedOptions.h"

#include "tools/host/OutputTarget.h"
#include "tools/host/PendingOutput.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/PresetFile.h"

#include <iostream>

namespace zel::cli
{
namespace
{
const char* const presetHelp = R"(Writes a VST3 preset file (.vstpreset, Steinberg's format: the plug-in's class ID and its
component and controller states) without rendering, for any VST3 host to load, or for
zelpad render --state-in. Linux VST3 hosts look for user presets in
~/.vst3/presets/ZEL Audio/ZEL PAD/.)";

juce::Result readPresetName (const juce::String& text, juce::String& name)
{
    if (! text.endsWithIgnoreCase (".vstpreset"))
        return juce::Result::fail ("a preset file's name must end in .vstpreset");
    name = text;
    return juce::Result::ok();
}

struct PresetOptions
{
    PluginSetup setup;
    juce::String out;

    void addTo (CLI::App& command)
    {
        addOption (command, "--out", out, readPresetName, "FILE.vstpreset", "output file, NAME.vstpreset")->required();
        setup.addTo (command);
    }
};

int runPreset (const PresetOptions& options)
{
    host::OutputTarget output;
    if (const auto resolved = host::resolveOutputTarget (options.out, output); resolved.failed())
        return reportUsageError ("preset", resolved.getErrorMessage());

    juce::String error;
    const auto instance = host::loadPlugin (options.setup.bundle, host::defaultSampleRate, host::defaultBlockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);
    if (host::formatOf (*instance) != host::PluginFormat::vst3)
        return reportError ("a .vstpreset is made from the VST3 bundle, not from " + options.setup.bundle.getFullPathName(), exitFailure);
    if (const auto status = options.setup.apply (*instance, "preset"); status != 0)
        return status;

    const auto preset = host::getPresetFile (*instance);
    if (preset.isEmpty())
        return reportError ("the plug-in gave no state to save", exitFailure);
    if (const auto written = host::writeOutput (output, preset); written.failed())
        return reportError (written.getErrorMessage(), exitFailure);

    std::cout << output.given << ": VST3 preset of ZEL PAD, " << static_cast<int> (preset.getSize()) << " bytes" << std::endl;
    return 0;
}
} // namespace

void addPresetCommand (CLI::App& zelpad, Commands& commands)
{
    addCommand (zelpad, commands, "preset", "write a .vstpreset of the plug-in's settings without rendering", presetHelp, runPreset);
}
} // namespace zel::cli
