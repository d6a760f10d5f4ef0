/*
 * Implements the readers that turn option text into values, plus the setup shared by the plug-in
 * commands. Each reader returns a juce::Result and, in the numeric readers, sets the value only on
 * success; addOption turns a failure into a usage error that names the option. StateSource stores
 * its text during parsing and decides between a file and a user preset only when find is called.
 * PluginSetup declares its options at parse time, and apply later selects the program and sets the
 * parameters on the loaded instance.
 */
#include "tools/zelpad/SharedOptions.h"

#include "tools/zelpad/Commands.h"

#include "tools/host/DecimalNumber.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Programs.h"
#include "tools/host/UserPresetFolder.h"
#include "tools/host/WholeNumber.h"

#include <iostream>
#include <limits>

namespace zel::cli
{
namespace
{
// One body serves both the int and the int64 overloads; the narrowing cast runs only after the
// range check, so it cannot overflow as long as the range fits Integer.
template <typename Integer>
juce::Result readWholeNumber (const WholeNumber& range, const juce::String& text, Integer& value)
{
    const auto read = host::parseWholeNumber (text);
    // Both messages share this text: with {0, 10}, "x" gives "needs a whole number from 0 to 10,
    // not 'x'".
    const auto limits = juce::String (range.minimum) + " to " + juce::String (range.maximum);
    if (! read.has_value())
        return juce::Result::fail ("needs a whole number from " + limits + ", not '" + text + "'");
    // Inclusive bounds: with {0, 10}, "12" gives "must be 0 to 10, not 12".
    if (*read < range.minimum || *read > range.maximum)
        return juce::Result::fail ("must be " + limits + ", not " + text);
    value = static_cast<Integer> (*read);
    return juce::Result::ok();
}
} // namespace

juce::Result WholeNumber::operator() (const juce::String& text, int& value) const { return readWholeNumber (*this, text, value); }
juce::Result WholeNumber::operator() (const juce::String& text, juce::int64& value) const { return readWholeNumber (*this, text, value); }

std::string WholeNumber::typeName() const
{
    // For --program this prints "INT 0 to 2147483647" in the help.
    return "INT " + std::to_string (minimum) + " to " + std::to_string (maximum);
}

// No range is checked here; refusing NaN, infinities and words is left to parseDecimalNumber.
juce::Result readDecimalNumber (const juce::String& text, double& value)
{
    const auto read = host::parseDecimalNumber (text);
    if (! read.has_value())
        return juce::Result::fail ("needs a number, not '" + text + "'");
    value = *read;
    return juce::Result::ok();
}

juce::Result DecimalNumber::operator() (const juce::String& text, double& value) const
{
    const auto read = host::parseDecimalNumber (text);
    const auto limits = juce::String (minimum) + " to " + juce::String (maximum);
    if (! read.has_value())
        return juce::Result::fail ("needs a number from " + limits + ", not '" + text + "'");
    // Inclusive bounds, as for whole numbers: with {1, 3}, 3 passes and 3.01 fails.
    if (*read < minimum || *read > maximum)
        return juce::Result::fail ("must be " + limits + ", not " + text);
    value = *read;
    return juce::Result::ok();
}

std::string DecimalNumber::typeName() const
{
    return "NUMBER " + juce::String (minimum).toStdString() + " to " + juce::String (maximum).toStdString();
}

juce::Result readPath (const juce::String& text, juce::File& file)
{
    // An absolute path comes back as it is, and a relative one is taken from the working
    // directory. Existence is never checked, so this reader cannot fail.
    file = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    return juce::Result::ok();
}

juce::Result readStateSource (const juce::String& text, StateSource& source)
{
    // The text is only stored; whether it names a file or a preset is decided later by find.
    source.given = text;
    return juce::Result::ok();
}

juce::Result StateSource::find (juce::File& file) const
{
    // file is first set to the working-directory path, which is what stays when no preset applies.
    if (const auto read = readPath (given, file); read.failed())
        return read;
    // A name that checkUserPresetName rejects is used as a path even if nothing exists there, so
    // the state reader reports the problem.
    if (host::checkUserPresetName (given).failed())
        return juce::Result::ok();

    const auto preset = host::userPresetFile (given);
    // A preset that links to nothing is still one, for the reader to say so.
    const auto isPreset = preset.exists() || preset.isSymbolicLink();
    // existsAsFile is false for a folder. A folder with a same-named preset therefore yields the
    // preset, while a folder with no preset passes the final exists check and is returned as it
    // is.
    const auto isFile = file.existsAsFile();
    if (isFile && isPreset)
        std::cerr << "zelpad: --state-in \"" << given << "\" names both the file " << file.getFullPathName() << " and your preset " << preset.getFullPathName()
                  << "; using the file (give the preset's path to use it)" << std::endl;
    else if (! isFile && isPreset)
        file = preset;
    else if (! file.exists())
        return juce::Result::fail ("--state-in \"" + given + "\": no file and none of your presets has that name (your presets are in "
                                   + host::userPresetFolder().getFullPathName() + ")");
    return juce::Result::ok();
}

void addPluginOption (CLI::App& command, juce::File& bundle)
{
    // The default is set before the option is declared, so it stays whenever --plugin is left out.
    bundle = host::defaultPluginPath();
    addOption (command, "--plugin", bundle, readPath, "BUNDLE", "VST3 or LV2 bundle (default ~/.vst3/ZEL PAD.vst3)");
}

void PluginSetup::addTo (CLI::App& command)
{
    addPluginOption (command, bundle);
    // Any non-negative int is accepted here; whether the plug-in has that program is for
    // selectProgram to judge.
    const WholeNumber programs { 0, std::numeric_limits<int>::max() };
    addOptional (command, "--program", program, programs, programs.typeName(),
                 "select factory program N (from 0) first, through the host's program parameter: it sets what the "
                 "program lists, program 0 included (a fresh instance reports program 0 while its parameters hold "
                 "their defaults)");
    addRepeatable (command, "--param", parameters, appending<host::ParameterSetting> (host::parseParameterSetting), "ID=VALUE",
                   "ID=VALUE: set a parameter before processing, a plain number in its own units or a value text as its knob "
                   "shows it: bright=0.5, bright=\"50 %\", attack=\"300 ms\", attack=1.5s, volume=-6dB. Repeatable");
}

int PluginSetup::apply (juce::AudioPluginInstance& instance, const juce::String& command) const
{
    // The program is selected before any parameter is set, so --param values are set over what the
    // program set.
    if (program.has_value())
        if (const auto selected = host::selectProgram (instance, *program); selected.failed())
            return reportError (selected.getErrorMessage(), exitFailure);

    for (const auto& setting : parameters)
    {
        host::ResolvedSetting resolved;
        // The first setting that cannot be resolved stops the loop as a usage error; settings
        // applied before it stay applied.
        if (const auto read = host::resolveParameterSetting (instance, setting, resolved); read.failed())
            return reportUsageError (command, "--param: " + read.getErrorMessage());
        host::applyParameterSetting (resolved);
    }
    return 0;
}
} // namespace zel::cli
