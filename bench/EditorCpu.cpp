// What the open editor costs a host while it sits on the screen: the CPU time of the whole
// process per second of wall time, first with the editor closed (the host and the plug-in's
// framework alone), then with it open and nothing sounding, then with three held notes moving
// the level meter. It loads the built VST3 bundle as a host does, plays it from an audio
// thread of its own in real time, and runs a message loop that sleeps until there is work, as
// a host's does. Needs an X display.
//
//   zelpad_editor_cpu [SECONDS [BUNDLE]]      (by default the build's ZEL PAD.vst3)
#include "tools/host/PluginLoader.h"
#include "tools/host/ScreenCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double defaultSeconds = 20.0;
// The window's first paints and the notes' attack are left out of the measurement.
constexpr int settleMs = 2000;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

// A host's audio thread: one block every block's worth of wall time, the notes held from the
// first block on; it counts its own CPU time.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instance)
        : thread ([this, &instance] { run (instance); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    double cpuSeconds() const { return cpu.load(); }

private:
    void run (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (const auto& [note, velocity] : { std::pair { 48, 110 }, { 55, 100 }, { 64, 90 } })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), 0);

        const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();
        while (running)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
            midi.clear();
            cpu = threadCpuSeconds();
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (due);
        }
    }

    std::atomic<bool> running { true };
    std::atomic<double> cpu { 0.0 };
    std::thread thread;
};

// A share of one core over a stretch of wall time.
struct Stretch
{
    double processAtStart = 0.0;
    double audioAtStart = 0.0;
    double wallAtStart = 0.0;
    double process = 0.0;
    double audio = 0.0;

    void start (double audioNow)
    {
        processAtStart = processCpuSeconds();
        audioAtStart = audioNow;
        wallAtStart = juce::Time::getMillisecondCounterHiRes();
    }

    void stop (double audioNow)
    {
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallAtStart) / 1000.0;
        process = (processCpuSeconds() - processAtStart) / wall;
        audio = (audioNow - audioAtStart) / wall;
    }
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int measureMs = juce::roundToInt (1000.0 * (argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : defaultSeconds));

    if (! zel::host::canOpenDisplay())
    {
        std::fprintf (stderr, "zelpad_editor_cpu: an X display is needed (run it under scripts/with-display.sh)\n");
        return 1;
    }

    juce::String error;
    const juce::File bundle (argc > 2 ? juce::String::fromUTF8 (argv[2]) : juce::String (ZELPAD_VST3_BUNDLE));
    const auto instance = zel::host::loadPlugin (bundle, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "zelpad_editor_cpu: %s\n", error.toRawUTF8());
        return 1;
    }
    instance->setNonRealtime (false);
    instance->prepareToPlay (sampleRate, blockSize);

    // The plan, on the message loop's own timers: measure with the editor closed, open it,
    // settle, measure at rest, start playing, settle, measure while playing, stop.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Stretch closed;
    Stretch atRest;
    Stretch playing;
    std::unique_ptr<AudioThread> audio;
    const auto audioCpu = [&audio] { return audio != nullptr ? audio->cpuSeconds() : 0.0; };
    const int step = settleMs + measureMs;
    juce::Timer::callAfterDelay (settleMs, [&] { closed.start (0.0); });
    juce::Timer::callAfterDelay (step, [&] {
        closed.stop (0.0);
        editor.reset (instance->createEditorIfNeeded());
        editor->centreWithSize (editor->getWidth(), editor->getHeight());
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
    });
    juce::Timer::callAfterDelay (step + settleMs, [&] { atRest.start (0.0); });
    juce::Timer::callAfterDelay (2 * step, [&] {
        atRest.stop (0.0);
        audio = std::make_unique<AudioThread> (*instance);
    });
    juce::Timer::callAfterDelay (2 * step + settleMs, [&] { playing.start (audioCpu()); });
    juce::Timer::callAfterDelay (3 * step, [&] {
        playing.stop (audioCpu());
        audio.reset();
        editor.reset();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    instance->releaseResources();

    std::printf ("The editor, CPU time of the host's process per second of wall time (%d s each; one core = 100 %%):\n", measureMs / 1000);
    std::printf ("  closed, nothing sounding:          %5.2f %%\n", 100.0 * closed.process);
    std::printf ("  open, nothing sounding:            %5.2f %%\n", 100.0 * atRest.process);
    std::printf ("  three held notes, meter moving:    %5.2f %%  (and the audio thread: %.2f %%)\n",
                 100.0 * (playing.process - playing.audio),
                 100.0 * playing.audio);
    return 0;
}
