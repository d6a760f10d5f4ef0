#include "tools/host/Screenshot.h"

#include "tools/host/ScreenCapture.h"
#include "tools/host/XServerPreparation.h"

namespace zel::host
{
namespace
{
// Long enough for a default attack to build up, the meter to follow and every repaint to land.
constexpr double settleSeconds = 1.5;

// Processes audio in step with the wall clock while the message loop keeps the editor alive.
class LivePlayback
{
public:
    LivePlayback (juce::AudioPluginInstance& instanceToPlay, const std::vector<NoteEvent>& notes, double rate, int size)
        : instance (instanceToPlay), sampleRate (rate), blockSize (size)
    {
        if (notes.empty())
            return;

        for (const auto& note : notes)
            pending.addEvent (juce::MidiMessage::noteOn (1, note.note, static_cast<juce::uint8> (note.velocity)), 0);

        instance.setNonRealtime (false);
        instance.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        playing = true;
    }

    ~LivePlayback()
    {
        if (playing)
            instance.releaseResources();
    }

    void catchUp (double elapsedSeconds)
    {
        if (! playing)
            return;

        while (static_cast<double> (samplesPlayed) < elapsedSeconds * sampleRate)
        {
            buffer.clear();
            instance.processBlock (buffer, pending);
            pending.clear();
            samplesPlayed += blockSize;
        }
    }

private:
    juce::AudioPluginInstance& instance;
    const double sampleRate;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer pending;
    juce::int64 samplesPlayed = 0;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE (LivePlayback)
};
} // namespace

juce::Result captureEditor (juce::AudioPluginInstance& instance,
                            const std::vector<NoteEvent>& heldNotes,
                            double sampleRate,
                            int blockSize,
                            juce::Image& image)
{
    if (! canOpenDisplay())
        return juce::Result::fail ("an X display is needed: set DISPLAY, or run under xvfb-run");

    LivePlayback playback (instance, heldNotes, sampleRate, blockSize);

    const std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return juce::Result::fail ("the plug-in has no editor");

    catchXErrors();
    editor->centreWithSize (editor->getWidth(), editor->getHeight());
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    editor->toFront (false);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto elapsed = 0.0; elapsed < settleSeconds; elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0)
    {
        playback.catchUp (elapsed);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // The plug-in's own copy of JUCE installs a handler when its window appears.
        catchXErrors();
    }

    if (const auto error = firstXError(); error.isNotEmpty())
        return juce::Result::fail (error);
    return captureFromScreen (*editor, image);
}
} // namespace zel::host
