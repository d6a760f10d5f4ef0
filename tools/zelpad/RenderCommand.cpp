/*
 * Implements the render subcommand, which plays notes, a MIDI file or the built-in demo phrase
 * through the plug-in, block by block, into an audio file or standard output. runRender orders its
 * stages so the cheap checks come first. planRender settles the format and length from the options
 * alone, checkOutputs resolves every destination, and the bundle, the MIDI file and --state-in are
 * read before the plug-in is loaded. Once the instance is configured, the maximum render length
 * drives a free-space check and the progress display. host::render then feeds each block to a
 * callback that tracks peak and clipping and writes through AudioFileWriter, and --state-out is
 * saved after the file is committed.
 */
#include "tools/zelpad/Commands.h"
#include "tools/zelpad/SharedOptions.h"

#include "tools/host/AudioFileFormat.h"
#include "tools/host/AudioFileWriter.h"
#include "tools/host/Automation.h"
#include "tools/host/DemoPhrase.h"
#include "tools/host/MidiInput.h"
#include "tools/host/NoteEvents.h"
#include "tools/host/OutputTarget.h"
#include "tools/host/PendingOutput.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/PresetFile.h"
#include "tools/host/RawFactory.h"
#include "tools/host/RenderProgress.h"
#include "tools/host/Renderer.h"
#include "tools/host/StateFile.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

namespace zel::cli
{
namespace
{
// These are the upper bounds for --block, --channels and the length options. maximumSamples is
// 2^40 samples.
constexpr int maximumBlockSize = 8192;
constexpr int maximumChannels = 8;
constexpr juce::int64 maximumSamples = juce::int64 { 1 } << 40;

// --out: the name, and the container its extension asks for.
struct RenderOutput
{
    juce::String name;
    host::AudioContainer container;
};

// Stores the name even when its extension is not accepted; the returned Result carries that error
// to CLI11.
juce::Result readRenderOutput (const juce::String& text, RenderOutput& output)
{
    output.name = text;
    return host::chooseAudioContainer (text, output.container);
}

// An exact string match, so '16' passes but '016' or ' 24' fail before getIntValue could read
// them.
juce::Result readBits (const juce::String& text, int& bits)
{
    if (text != "16" && text != "24" && text != "32")
        return juce::Result::fail ("needs 16, 24 or 32, not '" + text + "'");
    bits = text.getIntValue();
    return juce::Result::ok();
}

// addCommand shares one instance of this struct with the command's closure. The optional fields
// tell 'not given' apart from a default.
struct RenderOptions
{
    PluginSetup setup;
    RenderOutput out;
    int rate = host::defaultSampleRate;
    int block = host::defaultBlockSize;
    int channels = 2;
    // --samples and --seconds exclude each other. planRender turns either one into
    // plan.settings.numSamples, and when neither is given the length is decided while rendering.
    std::optional<juce::int64> samples;
    std::optional<double> seconds;
    // When unset, the container keeps its own default, which the help describes as float WAV or
    // 24-bit for FLAC, AIFF and CAF.
    std::optional<int> bits;
    std::optional<juce::File> midi;
    std::optional<StateSource> stateIn;
    std::optional<juce::String> stateOut;
    std::vector<host::NoteEvent> notes;
    std::vector<host::AutomationPoint> automation;
    bool quiet = false;

    void addTo (CLI::App& command);
};

// Built as a String because it quotes values from the host code: the supported extensions, the
// tail limits, the fade length and the default block size.
juce::String renderHelp()
{
    juce::String help;
    help << "Renders through the plug-in, block by block as a host would, into an audio file whose format\n"
         << "follows --out's extension: " << host::supportedAudioExtensions() << " (\"-\" writes WAV to standard output).\n"
         << ".wav is 32-bit float unless --bits asks for integer PCM, and becomes RF64 by itself past 4 GiB;\n"
         << ".flac, .aiff and .caf are 24-bit unless --bits says otherwise; .ogg is Vorbis.\n"
         << "The file is written under a temporary name and appears only when complete; a symbolic link\n"
         << "keeps pointing at the new file, a device, FIFO or socket is written into. Every output\n"
         << "(--out and --state-out) is checked before any work, and before rendering the output's size\n"
         << "is estimated and refused when its file system has less room. Standard\n"
         << "output that is a pipe or socket gets the WAV as it is made (a reader that stops early ends\n"
         << "zelpad, exit 141); a terminal or a closed standard output is refused.\n\n"
         << "Length without --samples or --seconds: until every note has ended and the output has stayed\n"
         << "below -120 dBFS for 1 s after the last event (note, MIDI or automation), and at most the tail\n"
         << "the plug-in reports (zelpad info shows it) plus " << host::tailMarginSeconds << " s after it, so a held note cannot\n"
         << "run on forever. An LV2 plug-in has no way to report its tail: through the LV2 bundle, at most\n"
         << host::unreportedTailSeconds + host::tailMarginSeconds << " s after it. A sound still going at that cap fades out over its last "
         << juce::roundToInt (host::capFadeSeconds * 1000.0) << " ms,\n"
         << "with a warning on stderr; a length given ends exactly where asked.\n\n"
         << "Before processing, --state-in is applied first, then --program, then each --param. An\n"
         << "--automate point takes effect at the start of the block that holds its position: its\n"
         << "resolution is the block size (--block, " << host::defaultBlockSize << " samples by default).\n\n"
         << "On a terminal, a render that takes more than two seconds shows one progress line on stderr.\n"
         << "SIGINT, SIGTERM and SIGHUP remove the temporary file, leave any existing output as it was, and\n"
         << "exit with 130, 143 or 129.\n\n"
         << "The plug-in's parameters, with their IDs, value texts and ranges: zelpad info.\n";
    return help;
}

// Holds the results of the checks made before rendering, carried into it: where to write, in what
// format, an optional state destination, and the render settings.
struct RenderPlan
{
    host::OutputTarget output;
    host::AudioFileFormat format;
    std::optional<host::OutputTarget> stateOutput;
    host::RenderSettings settings;
};

// Everything that can be checked without the plug-in, before any work: usage errors.
juce::Result planRender (const RenderOptions& options, RenderPlan& plan)
{
    // The container chosen from --out's extension and the optional --bits together pick the file
    // format. A combination that does not fit is reported as a usage error.
    if (const auto chosen = host::chooseAudioFileFormat (options.out.container, options.bits, plan.format); chosen.failed())
        return chosen;

    plan.settings.sampleRate = options.rate;
    plan.settings.blockSize = options.block;
    plan.settings.numSamples = options.samples;
    if (options.seconds.has_value())
    {
        // Seconds become a rounded sample count: 1.5 s at 48000 Hz gives 72000. Anything under
        // half a sample is refused, since it would round to 0; for example, 0.00001 s at 8000 Hz
        // is 0.08 samples.
        const auto samples = *options.seconds * options.rate;
        if (samples < 0.5 || samples >= static_cast<double> (maximumSamples) + 0.5)
            return juce::Result::fail ("--seconds: " + juce::String (*options.seconds) + " s is not 1 to " + juce::String (maximumSamples) + " samples at "
                                       + juce::String (options.rate) + " Hz");
        // The upper bound is maximumSamples + 0.5, so rounding never yields more than
        // maximumSamples.
        plan.settings.numSamples = std::llround (samples);
    }

    return juce::Result::ok();
}

// Every output, checked before any work: one that cannot be written fails the work, and
// nothing is written.
juce::Result checkOutputs (const RenderOptions& options, RenderPlan& plan)
{
    // --out is resolved before --state-out, and the first failure returns with plan only partly
    // filled.
    if (const auto resolved = host::resolveOutputTarget (options.out.name, "audio", plan.output); resolved.failed())
        return resolved;
    if (options.stateOut.has_value())
    {
        host::OutputTarget stateOutput;
        if (const auto resolved = host::resolveOutputTarget (*options.stateOut, "a preset", stateOutput); resolved.failed())
            return resolved;
        plan.stateOutput = stateOutput;
    }
    return juce::Result::ok();
}

// With neither --note nor --midi, the demo phrase is built at the render rate. Otherwise the
// --note events and the MIDI file are merged, both with zero offset.
juce::MidiMessageSequence materialFor (const RenderOptions& options, const juce::MidiMessageSequence& midiFile)
{
    if (options.notes.empty() && ! options.midi.has_value())
        return host::toMidiSequence (host::demoPhrase (options.rate));

    auto sequence = host::toMidiSequence (options.notes);
    sequence.addSequence (midiFile, 0.0);
    // Needed after merging so that each note-on is linked to its note-off across the combined
    // sequence.
    sequence.updateMatchedPairs();
    return sequence;
}

// For example, plural (1, "note") gives '1 note' and plural (3, "note") gives '3 notes'.
juce::String plural (juce::int64 count, const juce::String& singular)
{
    return juce::String (count) + " " + singular + (count == 1 ? "" : "s");
}

// A fixed length that cuts events off is what was asked for, but probably not what was meant.
void warnOfEventsPastTheEnd (const juce::MidiMessageSequence& material, const std::vector<host::AutomationPoint>& automation, juce::int64 numSamples)
{
    // Event timestamps are compared directly with numSamples, so they are taken to be in samples.
    const auto end = static_cast<double> (numSamples);
    int notes = 0;
    // Only note-ons are counted: a note-off past the end just means the note is still held when
    // the render ends.
    for (const auto* event : material)
        notes += event->message.isNoteOn() && event->message.getTimeStamp() >= end ? 1 : 0;
    const auto points = std::count_if (automation.begin(), automation.end(), [&] (const host::AutomationPoint& point) { return point.position >= numSamples; });

    // The verb is chosen separately from plural, giving '1 note starts' but '2 notes start'.
    if (notes > 0)
        std::cerr << "zelpad: warning: " << plural (notes, "note") << (notes == 1 ? " starts" : " start") << " at or after the end of the render (sample " << numSamples << ") and will not be heard" << std::endl;
    if (points > 0)
        std::cerr << "zelpad: warning: " << plural (points, "automation point") << " at or after the end of the render (sample " << numSamples << ") will not take effect" << std::endl;
}

juce::String nameOf (const host::OutputTarget& output)
{
    return output.isStandardOutput ? juce::String ("standard output") : output.given;
}

// "-6.0 dBFS"; digital silence is "-inf dBFS".
juce::String inDbfs (float gain)
{
    // Converts amplitude to decibels with one decimal: 0.5 gives 20·log10(0.5), about -6.0 dBFS. A
    // gain of 0 or less gives '-inf dBFS'.
    return gain > 0.0f ? juce::String (20.0 * std::log10 (static_cast<double> (gain)), 1) + " dBFS" : juce::String ("-inf dBFS");
}

// Counts the samples in every channel whose magnitude is above 1.0. A sample of exactly ±1.0 is
// not counted.
juce::int64 countBeyondFullScale (const juce::AudioBuffer<float>& block)
{
    juce::int64 count = 0;
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            count += std::abs (block.getSample (channel, i)) > 1.0f ? 1 : 0;
    return count;
}

// Problems with the options go through reportUsageError, including --automate values that fail to
// resolve against the plug-in. Failures found on disk or in the plug-in go through reportError
// with exitFailure.
int runRender (const RenderOptions& options)
{
    RenderPlan plan;
    if (const auto planned = planRender (options, plan); planned.failed())
        return reportUsageError ("render", planned.getErrorMessage());
    if (const auto checked = checkOutputs (options, plan); checked.failed())
        return reportError (checked.getErrorMessage(), exitFailure);
    // Checked once both targets are resolved. The message shows the resolved path, or 'standard
    // output' when there is no path.
    if (plan.stateOutput.has_value() && host::isSameOutput (plan.output, *plan.stateOutput))
        return reportUsageError ("render", "--out and --state-out name the same file, " + (plan.output.path.isEmpty() ? juce::String ("standard output") : plan.output.path));

    const auto& bundle = options.setup.bundle;
    host::PluginFormat format {};
    if (const auto checked = host::checkBundle (bundle, format); checked.failed())
        return reportError (checked.getErrorMessage(), exitFailure);
    // State options with a non-VST3 bundle are refused here, before any file or plug-in is read.
    if (format != host::PluginFormat::vst3 && (options.stateIn.has_value() || plan.stateOutput.has_value()))
        return reportError ("--state-in and --state-out take VST3 presets, which need the VST3 bundle", exitFailure);

    juce::MidiMessageSequence midiFile;
    // The MIDI file is read before the plug-in is loaded, using the render's sample rate, so an
    // unreadable file fails cheaply.
    if (options.midi.has_value())
        if (const auto read = host::readMidiFile (*options.midi, plan.settings.sampleRate, midiFile); read.failed())
            return reportError (read.getErrorMessage(), exitFailure);

    std::optional<host::StateFile> stateIn;
    juce::File stateInFile;
    if (options.stateIn.has_value())
    {
        // find turns FILE|NAME into a file. Per the option's help, a file of that name in the
        // current folder comes before a user preset.
        if (const auto found = options.stateIn->find (stateInFile); found.failed())
            return reportError (found.getErrorMessage(), exitFailure);
        host::FactoryInfo factory;
        if (const auto read = host::readRawFactory (bundle, factory); read.failed())
            return reportError (read.getErrorMessage(), exitFailure);
        host::StateFile state;
        // The state file is checked against the class ID of the first class in the bundle's raw
        // factory.
        if (const auto read = host::readStateFile (stateInFile, factory.classes.front().classId, state); read.failed())
            return reportError (read.getErrorMessage(), exitFailure);
        stateIn = state;
    }

    // Automation positions are known before loading, so the last one sets lastEventSample, the
    // point the automatic length counts from. The parameter IDs are resolved later, against the
    // instance.
    host::AutomationPlayer automation (options.automation);
    plan.settings.lastEventSample = automation.lastPosition();
    const auto material = materialFor (options, midiFile);
    // Warns only when the user gave events and a fixed length; a render of the demo phrase alone
    // never triggers the warning.
    if (plan.settings.numSamples.has_value() && (! options.notes.empty() || options.midi.has_value() || ! options.automation.empty()))
        warnOfEventsPastTheEnd (material, options.automation, *plan.settings.numSamples);

    juce::String error;
    const auto instance = host::loadPlugin (bundle, plan.settings.sampleRate, plan.settings.blockSize, error);
    if (instance == nullptr)
        return reportError (error, exitFailure);

    // Configuration runs in this order: output channels, then --state-in, then setup.apply (which
    // the help says handles --program and then each --param), then automation. Each later step
    // overrides the earlier ones.
    if (const auto set = host::setOutputChannels (*instance, options.channels); set.failed())
        return reportError (set.getErrorMessage(), exitFailure);
    if (stateIn.has_value())
        if (const auto applied = host::applyStateFile (*instance, *stateIn); applied.failed())
            return reportError ("cannot use state file " + stateInFile.getFullPathName() + ": " + applied.getErrorMessage(), exitFailure);
    if (const auto status = options.setup.apply (*instance, "render"); status != 0)
        return status;
    if (const auto resolved = automation.resolve (*instance); resolved.failed())
        return reportUsageError ("render", "--automate: " + resolved.getErrorMessage());

    // The result of maximumRenderLength sizes both the free-space estimate and the progress
    // display.
    const auto longest = host::maximumRenderLength (*instance, material, plan.settings);
    if (const auto room = host::checkFreeSpace (plan.output, host::estimateFileSize (plan.format, longest, options.channels)); room.failed())
        return reportError (room.getErrorMessage(), exitFailure);

    host::AudioFileWriter writer;
    // The writer is opened only after every check has passed. It receives numSamples only when a
    // fixed length was asked for.
    if (const auto opened = writer.open (plan.output, plan.format, options.rate, options.channels, plan.settings.numSamples); opened.failed())
        return reportError (opened.getErrorMessage(), exitFailure);

    // The renderer calls this before each block, so an automation point takes effect at the start
    // of the block that holds its position.
    plan.settings.beforeEachBlock = [&] (juce::int64 start, int numSamples) { automation.beforeBlock (start, numSamples); };
    host::RenderProgress progress (plan.settings.sampleRate, longest, plan.settings.numSamples.has_value(), ! options.quiet);
    juce::int64 done = 0;
    float peak = 0.0f;
    juce::int64 clipped = 0;
    // The per-block callback raises the peak and counts clipping only for formats that can clip.
    // It also advances the progress total and returns the writer's Result to the renderer.
    const auto outcome = host::render (*instance, material, plan.settings, [&] (const juce::AudioBuffer<float>& block) {
        // getMagnitude gives the largest absolute sample across all channels of the block.
        peak = juce::jmax (peak, block.getMagnitude (0, block.getNumSamples()));
        if (plan.format.clipping != host::Clipping::never)
            clipped += countBeyondFullScale (block);
        done += block.getNumSamples();
        progress.update (done);
        return writer.write (block);
    });
    progress.finish();
    // The number of samples actually rendered, which the summary and the cut warning report.
    const auto length = outcome.numSamples;
    // Formatted with three decimals; 72000 samples at 48000 Hz prints as '1.500 s'.
    const auto seconds = juce::String (static_cast<double> (length) / plan.settings.sampleRate, 3) + " s";

    // Committed before --state-out is written, so a failed commit returns without writing any
    // state file.
    if (const auto committed = writer.commit(); committed.failed())
        return reportError (committed.getErrorMessage(), exitFailure);

    // The file is written all the same: a user may want it, and now knows.
    if (clipped > 0)
        std::cerr << "zelpad: " << nameOf (plan.output) << ": " << plural (clipped, "sample")
                  << (plan.format.clipping == host::Clipping::inTheFile ? " clipped at full scale" : " beyond full scale, which decoders clip") << " (peak "
                  << inDbfs (peak) << "); lower the volume or write a float WAV" << std::endl;
    // Set when the automatic length reached its maximum while the output was still sounding.
    if (outcome.cutAtCap)
        std::cerr << "zelpad: warning: " << nameOf (plan.output) << ": cut at " << seconds << " while still sounding (a render goes on at most "
                  << juce::String (host::maximumTailSeconds (*instance), 1) << " s after its last event); its last " << juce::roundToInt (host::capFadeSeconds * 1000.0)
                  << " ms fade out; --seconds sets the length" << std::endl;

    // The state is taken after the last block, so it is the instance's state at the end of the
    // render.
    if (plan.stateOutput.has_value())
    {
        const auto preset = host::getPresetFile (*instance);
        // Still an error even though the audio file is already committed.
        if (preset.isEmpty())
            return reportError ("the plug-in gave no state to save", exitFailure);
        if (const auto saved = host::writeOutput (*plan.stateOutput, preset); saved.failed())
            return reportError (saved.getErrorMessage(), exitFailure);
    }

    // When the audio goes to standard output, the summary goes to stderr so it stays out of the
    // WAV stream.
    if (! options.quiet)
        (plan.output.isStandardOutput ? std::cerr : std::cout)
            << nameOf (plan.output) << ": " << seconds << " (" << plural (length, "sample") << ", " << plural (options.channels, "channel") << " at "
            << options.rate << " Hz, " << plan.format.description << "), peak " << inDbfs (peak) << std::endl;
    return 0;
}
} // namespace

// Declares every render option. Validators and ranges run during parsing, so values reach
// runRender already checked.
void RenderOptions::addTo (CLI::App& command)
{
    addOption (command, "--out", out, readRenderOutput, "FILE", "output file: " + host::supportedAudioExtensions().toStdString() + ", or - for standard output")->required();
    setup.addTo (command);
    // Each WholeNumber bounds one integer option and supplies its type name for the help.
    const WholeNumber rates { 8000, 384000 }, blocks { 1, maximumBlockSize }, channelCounts { 1, maximumChannels }, lengths { 1, maximumSamples };
    addOption (command, "--rate", rate, rates, rates.typeName(), "sample rate in Hz, a whole number (default " + std::to_string (host::defaultSampleRate) + ")");
    addOption (command, "--block", block, blocks, blocks.typeName(), "block size in samples (default " + std::to_string (host::defaultBlockSize) + ")");
    addOption (command, "--channels", channels, channelCounts, channelCounts.typeName(), "output channels (default 2; ZEL PAD takes 1 or 2)");
    addOptional (command, "--bits", bits, readBits, "16|24|32", "integer PCM of 16, 24 or 32 bits instead of the format's default");
    auto* samplesOption = addOptional (command, "--samples", samples, lengths, lengths.typeName(), "length in samples");
    // --samples and --seconds are declared exclusive in both directions.
    auto* secondsOption = addOptional (command, "--seconds", seconds, readDecimalNumber, "SECONDS", "length in seconds, instead of --samples")->excludes (samplesOption);
    samplesOption->excludes (secondsOption);
    addRepeatable (command, "--note", notes, appending<host::NoteEvent> (host::parseNoteEvent), "NOTE:VEL:ON:OFF",
                   "NOTE:VEL:ON:OFF: play a note: MIDI note 0-127, velocity 1-127, note-on and note-off at sample positions; "
                   "OFF -1 or left out: never released; ON left out: 0. Repeatable");
    addOptional (command, "--midi", midi, readPath, "FILE", "play a standard MIDI file (type 0 or 1; its tempo map is honoured). Without --note and --midi: "
                                                            "the built-in demo phrase, four slow overlapping chords over 12 s");
    addRepeatable (command, "--automate", automation, host::parseAutomation, "ID=POS:VALUE",
                   "ID=POS:VALUE[,POS:VALUE...]: change a parameter during the render, at sample positions, VALUE as --param takes it; "
                   "each point takes effect in the block that holds POS. Repeatable");
    addOptional (command, "--state-in", stateIn, readStateSource, "FILE|NAME",
                 "restore a .vstpreset of ZEL PAD (or a state an earlier zelpad saved), or the user preset NAME, before processing; "
                 "a file of that name in the current folder comes first");
    // --state-out accepts any text; it is checked only when checkOutputs resolves it.
    const auto readName = [] (const juce::String& text, juce::String& name) {
        name = text;
        return juce::Result::ok();
    };
    addOptional (command, "--state-out", stateOut, readName, "FILE", "save the plug-in's state after rendering as a VST3 preset file (NAME.vstpreset)");
    command.add_flag ("--quiet,-q", quiet, "print nothing on success: no progress line, no summary");
}

void addRenderCommand (CLI::App& zelpad, Commands& commands)
{
    // renderHelp is built once at registration and converted to std::string for CLI11's footer.
    addCommand (zelpad, commands, "render", "render notes, a MIDI file or the demo phrase into an audio file", renderHelp().toStdString(), runRender);
}
} // namespace zel::cli
