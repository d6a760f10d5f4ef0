#include "tools/zelpad/SharedOptions.h"

#include "tools/zelpad/Commands.h"

#include "tools/host/PluginLoader.h"
#include "tools/host/Programs.h"
#include "tools/host/WholeNumber.h"

#include <limits>

namespace zel::cli
{
CLI::Validator checkedBy (const std::string& name, std::function<juce::Result (const juce::String&)> check)
{
    return CLI::Validator (
        [check] (std::string& value) -> std::string {
            const auto result = check (juce::String::fromUTF8 (value.c_str()));
            return result.failed() ? result.getErrorMessage().toStdString() : std::string();
        },
        name);
}

CLI::Validator wholeNumber (juce::int64 minimum, juce::int64 maximum)
{
    const auto range = juce::String (minimum) + " to " + juce::String (maximum);
    return checkedBy ("INT " + range.toStdString(), [minimum, maximum, range] (const juce::String& text) {
        const auto value = host::parseWholeNumber (text);
        if (! value.has_value())
            return juce::Result::fail ("needs a whole number from " + range + ", not '" + text + "'");
        if (*value < minimum || *value > maximum)
            return juce::Result::fail ("must be " + range + ", not " + text);
        return juce::Result::ok();
    });
}

CLI::Option* addRepeatable (CLI::App& command, const std::string& name, std::vector<std::string>& values, const std::string& description)
{
    return command.add_option (name, values, description)->allow_extra_args (false)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
}

void PluginSetup::addTo (CLI::App& command)
{
    command.add_option ("--plugin", plugin, "VST3 or LV2 bundle (default ~/.vst3/ZEL PAD.vst3)");
    programOption = command.add_option ("--program", program,
                                        "select factory program N (from 0) first, through the host's program parameter; like any VST3 host, "
                                        "this cannot re-select the current program (a fresh instance is on program 0 with the parameters "
                                        "at their defaults)")
                        ->check (wholeNumber (0, std::numeric_limits<int>::max()));
    addRepeatable (command, "--param", parameters,
                   "ID=VALUE: set a parameter before processing, a plain number in its own units or a value text as its knob "
                   "shows it: bright=0.5, bright=\"50 %\", attack=\"300 ms\", attack=1.5s, volume=-6dB. Repeatable")
        ->check (checkedBy ("ID=VALUE", [] (const juce::String& text) {
            host::ParameterSetting setting;
            return host::parseParameterSetting (text, setting);
        }));
}

juce::File PluginSetup::bundle() const
{
    return plugin.empty() ? host::defaultPluginPath() : resolvePath (plugin);
}

int PluginSetup::apply (juce::AudioPluginInstance& instance, const juce::String& command) const
{
    if (programOption->count() > 0)
        if (const auto selected = host::selectProgram (instance, program); selected.failed())
            return reportError (selected.getErrorMessage(), exitFailure);

    for (const auto& text : parameters)
    {
        host::ParameterSetting setting;
        host::parseParameterSetting (juce::String::fromUTF8 (text.c_str()), setting);
        host::ResolvedSetting resolved;
        if (const auto read = host::resolveParameterSetting (instance, setting, resolved); read.failed())
            return reportUsageError (command, "--param: " + read.getErrorMessage());
        host::applyParameterSetting (resolved);
    }
    return 0;
}

juce::File resolvePath (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}
} // namespace zel::cli
