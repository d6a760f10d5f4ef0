/*
 * Registers the screenshot command and runs it. The command line is parsed into ScreenshotOptions,
 * and runScreenshot then works through a fixed order: resolve where the PNG goes, check for an X
 * display, load the plug-in, apply the shared program and parameter setup, capture the editor
 * while the given notes are held, encode the image as PNG and write it. Each failing step reports
 * one line and returns exitFailure, except a failing setup, which returns the status that the
 * setup gave. When the PNG goes to standard output, the closing size line goes to stderr, so it
 * never mixes with the image bytes.
 */
#include "tools/zelpad/Commands.h"
#include "tools/zelpad/SharedOptions.h"

#include "tools/host/NoteEvents.h"
#include "tools/host/OutputTarget.h"
#include "tools/host/PendingOutput.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/ScreenCapture.h"
#include "tools/host/Screenshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <vector>

namespace zel::cli
{
namespace
{
const char* const screenshotHelp = R"(Opens the plug-in's own editor in a window on the X display, as a host would, and saves
what the window shows as a PNG at the size the editor reports. Held notes play while the
window is open, so that the editor's level meter shows them. --scale tells the editor the
display's scale as a host on a HiDPI screen does: --scale 2 gives a picture of twice the
width and height (times the zoom chosen in the editor, if any). Needs an X display; a bare
one without a window manager will do (xvfb-run zelpad screenshot --out editor.png), and it
need not hold the picture: the window's pixels are kept off the screen.)";

constexpr double minimumScale = 1.0;
constexpr double maximumScale = 3.0;

juce::Result readHeldNote (const juce::String& text, host::NoteEvent& note)
{
    // A held note needs exactly one colon: differing first and last positions mean two or more
    // ("60:100:5"), and a missing colon means none ("60"). Both are refused here, before the
    // shared parser sees them.
    if (text.indexOfChar (':') != text.lastIndexOfChar (':') || ! text.containsChar (':'))
        return juce::Result::fail ("malformed note '" + text + "' (a held note is NOTE:VEL: MIDI note 0-127, velocity 1-127)");
    // The parser's message is cut just before its own " (expected" hint and given the held-note
    // form instead; when that marker is absent, JUCE returns the whole message.
    if (const auto parsed = host::parseNoteEvent (text, note); parsed.failed())
        return juce::Result::fail (parsed.getErrorMessage().upToLastOccurrenceOf (" (expected", false, false) + " (a held note is NOTE:VEL)");
    return juce::Result::ok();
}

juce::Result readPngName (const juce::String& text, juce::String& name)
{
    // "-" stands for standard output; other names must end in .png in any case, so "Editor.PNG"
    // passes.
    if (text != "-" && ! text.endsWithIgnoreCase (".png"))
        return juce::Result::fail ("a screenshot is a PNG file: the name must end in .png");
    name = text;
    return juce::Result::ok();
}

struct ScreenshotOptions
{
    PluginSetup setup;
    juce::String out;
    // Without --scale the editor is told 1, a display with no HiDPI scaling.
    double scale = minimumScale;
    std::vector<host::NoteEvent> notes;

    void addTo (CLI::App& command)
    {
        addOption (command, "--out", out, readPngName, "FILE.png", "output PNG file, or - for standard output")->required();
        // Bounds are inclusive: 3 passes, while 0.5 and 3.5 are usage errors.
        addOption (command, "--scale", scale, DecimalNumber { minimumScale, maximumScale }, "FACTOR", "the display's scale, 1 to 3 (default 1)");
        setup.addTo (command);
        // Each --note adds one held note, in the order given; a refused one adds nothing.
        addRepeatable (command, "--note", notes, appending<host::NoteEvent> (readHeldNote), "NOTE:VEL", "NOTE:VEL: hold a note, MIDI note 0-127, velocity 1-127. Repeatable");
    }
};

int runScreenshot (const ScreenshotOptions& options)
{
    host::OutputTarget output;
    // The target is resolved before any display or plug-in work, so a bad --out fails at once.
    if (const auto resolved = host::resolveOutputTarget (options.out, "a picture", output); resolved.failed())
        return reportError (resolved.getErrorMessage(), exitFailure);

    if (! host::canOpenDisplay())
        return reportError ("screenshot needs an X display: DISPLAY is unset or no X server answers; run it under xvfb-run", exitFailure);

    juce::String error;
    const auto instance = host::loadPlugin (options.setup.bundle, host::defaultSampleRate, host::defaultBlockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);
    if (const auto status = options.setup.apply (*instance, "screenshot"); status != 0)
        return status;

    juce::Image image;
    // The scale goes to the capture as a float, together with the same sample rate and block size
    // the plug-in was loaded with.
    if (const auto captured = host::captureEditor (*instance, static_cast<float> (options.scale), options.notes, host::defaultSampleRate, host::defaultBlockSize, image); captured.failed())
        return reportError (captured.getErrorMessage(), exitFailure);

    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png))
        return reportError ("cannot encode the screenshot as PNG", exitFailure);

    // Only after the write succeeds is the picture's size in pixels reported, naming the file as
    // the user gave it, or "standard output".
    if (const auto written = host::writeOutput (output, png.getMemoryBlock()); written.failed())
        return reportError (written.getErrorMessage(), exitFailure);

    (output.isStandardOutput ? std::cerr : std::cout) << (output.isStandardOutput ? juce::String ("standard output") : output.given) << ": "
                                                      << image.getWidth() << " x " << image.getHeight() << " pixels" << std::endl;
    return 0;
}
} // namespace

void addScreenshotCommand (CLI::App& zelpad, Commands& commands)
{
    // The command's runner receives the ScreenshotOptions that CLI parsing filled.
    addCommand (zelpad, commands, "screenshot", "save a picture of the plug-in's editor as a PNG", screenshotHelp, runScreenshot);
}
} // namespace zel::cli
