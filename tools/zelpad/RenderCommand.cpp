#include "tools/zelpad/CommandLine.h"
#include "tools/zelpad/Commands.h"

#include "tools/host/DemoPhrase.h"
#include "tools/host/MidiInput.h"
#include "tools/host/NoteEvents.h"
#include "tools/host/OutputFile.h"
#include "tools/host/ParameterSetting.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Programs.h"
#include "tools/host/Renderer.h"
#include "tools/host/StateFile.h"
#include "tools/host/WavWriter.h"
#include "tools/host/ZelPadParameters.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

namespace zel::cli
{
namespace
{
constexpr juce::int64 maximumChannels = 8;
constexpr juce::int64 maximumBlockSize = 8192;
constexpr juce::int64 maximumSamples = juce::int64 { 1 } << 40;

juce::String helpText()
{
    juce::String parameters;
    for (const auto& parameter : host::zelPadParameters())
        parameters << "                        " << parameter.id.paddedRight (' ', 8) << juce::String (parameter.minimum) << " to "
                   << juce::String (parameter.maximum) << (parameter.unit.isEmpty() ? juce::String() : " " + parameter.unit) << "\n";

    return R"(Usage: zelpad render --out F.wav [options]

Renders through the plug-in, block by block as a host would, into a 32-bit float WAV file.
The file is written under a temporary name and appears only when complete.

  --plugin P            VST3 bundle (default ~/.vst3/ZEL PAD.vst3)
  --out F.wav           output file (required)
  --rate R              sample rate in Hz (default 48000)
  --block N             block size in samples (default 512)
  --channels C          output channels (default 2; ZEL PAD takes 1 or 2)
  --samples N           length in samples
  --seconds S           length in seconds, instead of --samples
                        Default length: up to the last note or MIDI event plus the tail the
                        plug-in reports (8 s for ZEL PAD).
  --note NOTE:VEL:ON:OFF
                        play a note: MIDI note 0-127, velocity 1-127, note-on and note-off at
                        sample positions; OFF -1 or left out: never released; ON left out: 0.
                        Repeatable.
  --midi FILE.mid       play a standard MIDI file (type 0 or 1; its tempo map is honoured)
                        Without --note and --midi: the built-in demo phrase, four slow
                        overlapping chords over 12 s.
  --param ID=VALUE      set a parameter before processing: a plain number in its own units,
                        or a value text as its knob shows it, e.g. bright=0.5, bright="50 %",
                        attack="300 ms", attack=1.5s, volume=-6dB (units: % on the
                        proportions, ms or s on attack and release, dB on volume; any case,
                        space optional). The plug-in turns the value into its normalised
                        form. Repeatable. IDs and ranges:
)" + parameters + R"(  --program N           select factory program N (from 0) before processing, through the
                        host's program parameter; like any VST3 host, this cannot re-select
                        the current program (a fresh instance is on program 0 with the
                        parameters at their defaults)
  --state-in F          restore a state saved by --state-out before processing
  --state-out F         save the plug-in's state (its VST3 component state) after rendering
  --help                this text

Before processing, --state-in is applied first, then --program, then each --param.
)";
}

struct RenderRequest
{
    juce::File bundle;
    juce::File output;
    host::RenderSettings settings;
    int numChannels = 2;
    std::vector<host::ParameterSetting> parameters;
    std::vector<host::NoteEvent> notes;
    juce::MidiMessageSequence midiFile;
    bool hasMidiFile = false;
    std::optional<int> program;
    std::optional<juce::MemoryBlock> stateIn;
    std::optional<juce::File> stateOut;
};

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Everything that can be checked without the plug-in is checked here, before any work.
juce::Result readRequest (const CommandLine& options, RenderRequest& request)
{
    if (! options.has ("out"))
        return juce::Result::fail ("--out is required");
    request.output = resolve (options.get ("out"));

    juce::int64 integer = 0;
    if (options.has ("rate"))
        if (const auto read = options.getNumber ("rate", 8000.0, 384000.0, request.settings.sampleRate); read.failed())
            return read;
    if (options.has ("block"))
    {
        if (const auto read = options.getInteger ("block", 1, maximumBlockSize, integer); read.failed())
            return read;
        request.settings.blockSize = static_cast<int> (integer);
    }
    if (options.has ("channels"))
    {
        if (const auto read = options.getInteger ("channels", 1, maximumChannels, integer); read.failed())
            return read;
        request.numChannels = static_cast<int> (integer);
    }

    if (options.has ("samples") && options.has ("seconds"))
        return juce::Result::fail ("give either --samples or --seconds, not both");
    if (options.has ("samples"))
    {
        if (const auto read = options.getInteger ("samples", 1, maximumSamples, integer); read.failed())
            return read;
        request.settings.numSamples = integer;
    }
    if (options.has ("seconds"))
    {
        double seconds = 0.0;
        const auto maximumSeconds = static_cast<double> (maximumSamples) / request.settings.sampleRate;
        if (const auto read = options.getNumber ("seconds", 1.0 / request.settings.sampleRate, maximumSeconds, seconds); read.failed())
            return read;
        request.settings.numSamples = static_cast<juce::int64> (std::llround (seconds * request.settings.sampleRate));
    }

    for (const auto& text : options.getAll ("param"))
    {
        host::ParameterSetting setting;
        if (const auto parsed = host::parseParameterSetting (text, setting); parsed.failed())
            return parsed;
        request.parameters.push_back (setting);
    }

    for (const auto& text : options.getAll ("note"))
    {
        host::NoteEvent note;
        if (const auto parsed = host::parseNoteEvent (text, note); parsed.failed())
            return parsed;
        request.notes.push_back (note);
    }

    if (options.has ("program"))
    {
        if (const auto read = options.getInteger ("program", 0, 1 << 20, integer); read.failed())
            return read;
        request.program = static_cast<int> (integer);
    }

    if (const auto writable = host::checkWritable (request.output); writable.failed())
        return writable;

    if (options.has ("state-out"))
    {
        request.stateOut = resolve (options.get ("state-out"));
        if (const auto writable = host::checkWritable (*request.stateOut); writable.failed())
            return writable;
    }

    return juce::Result::ok();
}

// Inputs read from files: failures here are failures of the work, not of the arguments.
juce::Result readInputs (const CommandLine& options, RenderRequest& request)
{
    request.bundle = options.has ("plugin") ? resolve (options.get ("plugin")) : host::defaultPluginPath();
    if (const auto checked = host::checkBundle (request.bundle); checked.failed())
        return checked;

    if (options.has ("midi"))
    {
        if (const auto read = host::readMidiFile (resolve (options.get ("midi")), request.settings.sampleRate, request.midiFile); read.failed())
            return read;
        request.hasMidiFile = true;
    }

    if (options.has ("state-in"))
    {
        juce::MemoryBlock state;
        if (const auto read = host::readStateFile (resolve (options.get ("state-in")), state); read.failed())
            return read;
        request.stateIn = state;
    }

    return juce::Result::ok();
}

juce::MidiMessageSequence materialFor (const RenderRequest& request)
{
    if (request.notes.empty() && ! request.hasMidiFile)
        return host::toMidiSequence (host::demoPhrase (request.settings.sampleRate));

    auto sequence = host::toMidiSequence (request.notes);
    sequence.addSequence (request.midiFile, 0.0);
    sequence.updateMatchedPairs();
    return sequence;
}

juce::Result configure (juce::AudioPluginInstance& instance, const RenderRequest& request)
{
    if (const auto set = host::setOutputChannels (instance, request.numChannels); set.failed())
        return set;

    if (request.stateIn.has_value())
        host::setComponentState (instance, *request.stateIn);

    if (request.program.has_value())
        if (const auto selected = host::selectProgram (instance, *request.program); selected.failed())
            return selected;

    for (const auto& setting : request.parameters)
        if (const auto applied = host::applyParameterSetting (instance, setting); applied.failed())
            return applied;

    return juce::Result::ok();
}
} // namespace

int runRender (const juce::StringArray& arguments)
{
    CommandLine options;
    const std::vector<OptionRule> rules {
        { "plugin" },  { "out" },      { "rate" },      { "block" },          { "channels" },          { "samples" }, { "seconds" },
        { "midi" },    { "program" },  { "state-in" },  { "state-out" },      { "param", true, true }, { "note", true, true },
        { "help", false },
    };
    if (const auto parsed = CommandLine::parse (arguments, rules, options); parsed.failed())
        return reportError (parsed.getErrorMessage() + " (try zelpad render --help)", exitUsage);

    if (options.has ("help"))
    {
        std::cout << helpText();
        return 0;
    }

    RenderRequest request;
    if (const auto read = readRequest (options, request); read.failed())
        return reportError (read.getErrorMessage(), exitUsage);
    if (const auto read = readInputs (options, request); read.failed())
        return reportError (read.getErrorMessage(), exitFailure);

    juce::String error;
    const auto instance = host::loadPlugin (request.bundle, request.settings.sampleRate, request.settings.blockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);

    if (const auto configured = configure (*instance, request); configured.failed())
        return reportError (configured.getErrorMessage(), exitFailure);

    host::WavWriter writer;
    if (const auto opened = writer.open (request.output, request.settings.sampleRate, request.numChannels); opened.failed())
        return reportError (opened.getErrorMessage(), exitFailure);

    float peak = 0.0f;
    const auto length = host::render (*instance, materialFor (request), request.settings, [&] (const juce::AudioBuffer<float>& block)
    {
        peak = juce::jmax (peak, block.getMagnitude (0, block.getNumSamples()));
        return writer.write (block);
    });

    if (const auto committed = writer.commit(); committed.failed())
        return reportError (committed.getErrorMessage(), exitFailure);

    if (request.stateOut.has_value())
        if (const auto saved = host::writeAtomically (*request.stateOut, host::getComponentState (*instance)); saved.failed())
            return reportError (saved.getErrorMessage(), exitFailure);

    std::cout << request.output.getFullPathName() << ": " << juce::String (static_cast<double> (length) / request.settings.sampleRate, 3)
              << " s (" << length << " samples, " << request.numChannels << " channels at " << request.settings.sampleRate
              << " Hz), peak " << juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 1) << " dBFS" << std::endl;
    return 0;
}
} // namespace zel::cli
