#include "tools/host/Screenshot.h"

#include "tools/host/ScreenCapture.h"
#include "tools/host/XServerPreparation.h"

namespace zel::host
{
namespace
{
// Long enough for a default attack to build up, the meter to follow and every repaint to land.
constexpr double settleSeconds = 1.5;
constexpr double scaleAfterSeconds = 0.3;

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

// Where the window will be centred once scaled, as far as the screen holds it: it grows from its
// top-left corner.
void placeForScale (juce::Component& window, float scale)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto centre = display != nullptr ? display->userArea.getCentre() : juce::Point<int>();
    const auto scaled = (window.getLocalBounds().toFloat() * scale).toNearestInt();
    window.setTopLeftPosition (juce::jmax (0, centre.x - scaled.getWidth() / 2), juce::jmax (0, centre.y - scaled.getHeight() / 2));
}
} // namespace

juce::Result captureEditor (juce::AudioPluginInstance& instance,
                            float scale,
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
    placeForScale (*editor, scale);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    OffscreenCapture capture;
    if (const auto started = capture.start (*editor); started.failed())
        return started;
    editor->setVisible (true);
    editor->toFront (false);

    // A scale is told once the window is up, as a host does when it moves to another screen:
    // told before, or told 1 again, the framework's LV2 hosting can lose the plug-in's request
    // for a size and leave it drawing into a window of one pixel.
    bool scaled = juce::approximatelyEqual (scale, 1.0f);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto elapsed = 0.0; elapsed < settleSeconds; elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0)
    {
        if (! scaled && elapsed >= scaleAfterSeconds)
        {
            editor->setScaleFactor (scale);
            scaled = true;
        }
        playback.catchUp (elapsed);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // The plug-in's own copy of JUCE installs a handler when its window appears.
        catchXErrors();
    }

    // The framework's LV2 hosting embeds the plug-in's window through XEmbed and can leave the
    // window that holds it one pixel wide until the editor's size changes: one pixel taller
    // and back gives it its size.
    const auto settled = editor->getBounds();
    for (const auto height : { settled.getHeight() + 1, settled.getHeight() })
    {
        editor->setSize (settled.getWidth(), height);
        for (const auto until = juce::Time::getMillisecondCounterHiRes() + 150.0; juce::Time::getMillisecondCounterHiRes() < until;)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            catchXErrors();
        }
    }

    if (const auto error = firstXError(); error.isNotEmpty())
        return juce::Result::fail (error);
    return capture.read (*editor, image);
}
} // namespace zel::host
