#include "tools/zelpad/CommandLine.h"
#include "tools/zelpad/Commands.h"

#include "tools/host/NoteEvents.h"
#include "tools/host/OutputFile.h"
#include "tools/host/ParameterSetting.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Programs.h"
#include "tools/host/ScreenCapture.h"
#include "tools/host/Screenshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <vector>

namespace zel::cli
{
namespace
{
constexpr double screenshotSampleRate = 48000.0;
constexpr int screenshotBlockSize = 512;

const char* const helpText = R"(Usage: zelpad screenshot --out F.png [options]

Opens the plug-in's own editor in a window on the X display, as a host would, and saves
what the window shows as a PNG at the size the editor reports. Held notes play while the
window is open, so that the editor's level meter shows them. Needs an X display; without
one, run it under scripts/with-display.sh.

  --plugin P            VST3 bundle (default ~/.vst3/ZEL PAD.vst3)
  --out F.png           output file (required)
  --program N           select factory program N (from 0) first
  --param ID=VALUE      set a parameter in its own units (repeatable; see zelpad render --help)
  --note NOTE:VEL       hold a note: MIDI note 0-127, velocity 1-127 (repeatable)
  --help                this text
)";

juce::Result readHeldNote (const juce::String& text, host::NoteEvent& note)
{
    if (text.indexOfChar (':') != text.lastIndexOfChar (':'))
        return juce::Result::fail ("malformed note '" + text + "' (a held note is NOTE:VEL)");
    return host::parseNoteEvent (text, note);
}
} // namespace

int runScreenshot (const juce::StringArray& arguments)
{
    CommandLine options;
    const std::vector<OptionRule> rules {
        { "plugin" }, { "out" }, { "program" }, { "param", true, true }, { "note", true, true }, { "help", false },
    };
    if (const auto parsed = CommandLine::parse (arguments, rules, options); parsed.failed())
        return reportError (parsed.getErrorMessage() + " (try zelpad screenshot --help)", exitUsage);

    if (options.has ("help"))
    {
        std::cout << helpText;
        return 0;
    }

    if (! host::canOpenDisplay())
        return reportError ("screenshot needs an X display: DISPLAY is unset or no X server answers; run it under scripts/with-display.sh",
                            exitFailure);

    if (! options.has ("out"))
        return reportError ("--out is required", exitUsage);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("out"));
    if (const auto writable = host::checkWritable (output); writable.failed())
        return reportError (writable.getErrorMessage(), exitUsage);

    std::vector<host::ParameterSetting> parameters;
    for (const auto& text : options.getAll ("param"))
    {
        host::ParameterSetting setting;
        if (const auto parsed = host::parseParameterSetting (text, setting); parsed.failed())
            return reportError (parsed.getErrorMessage(), exitUsage);
        parameters.push_back (setting);
    }

    std::vector<host::NoteEvent> notes;
    for (const auto& text : options.getAll ("note"))
    {
        host::NoteEvent note;
        if (const auto parsed = readHeldNote (text, note); parsed.failed())
            return reportError (parsed.getErrorMessage(), exitUsage);
        notes.push_back (note);
    }

    juce::int64 program = 0;
    if (options.has ("program"))
        if (const auto read = options.getInteger ("program", 0, 1 << 20, program); read.failed())
            return reportError (read.getErrorMessage(), exitUsage);

    const auto bundle = options.has ("plugin") ? juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("plugin"))
                                               : host::defaultPluginPath();
    juce::String error;
    const auto instance = host::loadPlugin (bundle, screenshotSampleRate, screenshotBlockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);

    if (options.has ("program"))
        if (const auto selected = host::selectProgram (*instance, static_cast<int> (program)); selected.failed())
            return reportError (selected.getErrorMessage(), exitFailure);

    for (const auto& setting : parameters)
        if (const auto applied = host::applyParameterSetting (*instance, setting); applied.failed())
            return reportError (applied.getErrorMessage(), exitFailure);

    juce::Image image;
    if (const auto captured = host::captureEditor (*instance, notes, screenshotSampleRate, screenshotBlockSize, image); captured.failed())
        return reportError (captured.getErrorMessage(), exitFailure);

    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png))
        return reportError ("cannot encode the screenshot as PNG", exitFailure);

    if (const auto written = host::writeAtomically (output, png.getMemoryBlock()); written.failed())
        return reportError (written.getErrorMessage(), exitFailure);

    std::cout << output.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << " pixels" << std::endl;
    return 0;
}
} // namespace zel::cli
