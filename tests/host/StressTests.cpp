#include "tests/host/HostedPlugin.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ScreenCapture.h"
#include "tools/host/ZelPadParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr int maxBlockSize = 4096;

// Long enough for thousands of calls from each thread to meet; the round limit keeps slower
// builds (sanitizers) from running much past it.
constexpr double stressSeconds = 8.0;
constexpr int maxMessageRounds = 4000;

// Whatever the voices and the reverb feed it, the drive puts out the average of tanh over one
// input step minus tanh (0.3), divided by the tanh of a gain of at least 1: at most
// (1 + tanh 0.3) / tanh 1 = 1.70 in magnitude. The volume adds at most +6 dB (2.0): 3.39.
constexpr float outputBound = 3.5f;

// Detects blocking, not speed. What is measured is the time a call spends off the CPU: its
// wall time minus the audio thread's own CPU time in it, so how fast the build computes (a
// sanitizer's is several times slower) does not count. A call that waits for the message thread
// (a lock held while a state is restored or the editor opens) shows up whole. The bound is
// generous because a busy machine's scheduler alone keeps a call waiting for up to 90 ms
// (measured with six busy processes on two cores).
constexpr double stallMilliseconds = 250.0;

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

struct AudioReport
{
    int blocks = 0;
    int emptyBlocks = 0;
    int singleSampleBlocks = 0;
    int fullBlocks = 0;
    int nonFiniteSamples = 0;
    int subnormalSamples = 0;
    float peak = 0.0f;
    double longestBlockMilliseconds = 0.0;
    double longestWaitMilliseconds = 0.0;
};

// A host's audio thread: blocks of random sizes up to the prepared maximum, with notes starting
// and stopping inside them, as fast as the plug-in takes them.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instanceToPlay)
        : instance (instanceToPlay),
          buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), maxBlockSize)
    {
        midi.ensureSize (4096);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    const AudioReport& stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        return report;
    }

private:
    void run()
    {
        while (running)
        {
            const auto numSamples = nextBlockSize();
            buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
            buffer.clear();
            midi.clear();
            addNotes (numSamples);

            const auto start = std::chrono::steady_clock::now();
            const auto cpuStart = threadCpuMilliseconds();
            instance.processBlock (buffer, midi);
            const auto cpu = threadCpuMilliseconds() - cpuStart;
            const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

            report.longestBlockMilliseconds = std::max (report.longestBlockMilliseconds, elapsed.count());
            report.longestWaitMilliseconds = std::max (report.longestWaitMilliseconds, elapsed.count() - cpu);
            inspect (numSamples);
        }
    }

    int nextBlockSize()
    {
        switch (random.nextInt (8))
        {
            case 0:  return 0;
            case 1:  return 1;
            case 2:  return maxBlockSize;
            case 3:  return 2 + random.nextInt (63);
            default: return 1 + random.nextInt (maxBlockSize);
        }
    }

    // Twelve held notes at most: more than the eight voices, so voices get stolen.
    void addNotes (int numSamples)
    {
        const auto position = [&] { return numSamples > 0 ? random.nextInt (numSamples) : 0; };

        if (random.nextInt (3) == 0 && numHeld < held.size())
        {
            const auto note = 36 + random.nextInt (60);
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (1 + random.nextInt (127))), position());
            held[numHeld++] = note;
        }

        if (numHeld > 0 && random.nextInt (4) == 0)
        {
            const auto index = static_cast<size_t> (random.nextInt (static_cast<int> (numHeld)));
            midi.addEvent (juce::MidiMessage::noteOff (1, held[index]), position());
            held[index] = held[--numHeld];
        }

        if (random.nextInt (200) == 0)
        {
            midi.addEvent (juce::MidiMessage::allNotesOff (1), position());
            numHeld = 0;
        }
    }

    void inspect (int numSamples)
    {
        ++report.blocks;
        report.emptyBlocks += numSamples == 0 ? 1 : 0;
        report.singleSampleBlocks += numSamples == 1 ? 1 : 0;
        report.fullBlocks += numSamples == maxBlockSize ? 1 : 0;

        for (int channel = 0; channel < instance.getTotalNumOutputChannels(); ++channel)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                if (! std::isfinite (sample))
                    ++report.nonFiniteSamples;
                else if (std::fpclassify (sample) == FP_SUBNORMAL)
                    ++report.subnormalSamples;
                else
                    report.peak = std::max (report.peak, std::abs (sample));
            }
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::Random random { 1 };
    std::array<int, 12> held {};
    size_t numHeld = 0;
    AudioReport report;
    std::atomic<bool> running { true };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (AudioThread)
};

std::vector<juce::AudioProcessorParameter*> nineParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (const auto& known : zel::host::zelPadParameters())
        if (auto* parameter = zel::host::findParameter (instance, known.id))
            parameters.push_back (parameter);
    return parameters;
}

struct MessageReport
{
    int rounds = 0;
    int programChanges = 0;
    int stateSaves = 0;
    int stateRestores = 0;
    int editorsOpened = 0;
};

TEST (HostStressTest, AudioStaysFiniteBoundedAndUnblockedWhileTheHostDoesEverythingElse)
{
    if (! zel::host::canOpenDisplay())
        GTEST_SKIP() << "the editor needs an X display; run the tests under scripts/with-display.sh";

    const auto instance = zel::test::loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    const auto parameters = nineParameters (*instance);
    ASSERT_EQ (parameters.size(), 9u);
    const auto numPrograms = instance->getNumPrograms();
    ASSERT_GT (numPrograms, 0);

    instance->setNonRealtime (false);
    instance->prepareToPlay (zel::test::testSampleRate, maxBlockSize);

    juce::Random random { 2 };
    juce::MemoryBlock savedState;
    instance->getStateInformation (savedState);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    MessageReport done;
    AudioThread audio (*instance);

    const auto start = std::chrono::steady_clock::now();
    const auto elapsedSeconds = [&] { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };

    for (; done.rounds < maxMessageRounds && elapsedSeconds() < stressSeconds; ++done.rounds)
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());

        switch (random.nextInt (4))
        {
            case 0:
                instance->setCurrentProgram (random.nextInt (numPrograms));
                ++done.programChanges;
                break;
            case 1:
                instance->getStateInformation (savedState);
                ++done.stateSaves;
                break;
            case 2:
                instance->setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
                ++done.stateRestores;
                break;
            default:
                if (editor != nullptr)
                {
                    editor.reset();
                    break;
                }

                editor.reset (instance->createEditorIfNeeded());
                ASSERT_NE (editor, nullptr);
                editor->addToDesktop (0);
                editor->setVisible (true);
                ++done.editorsOpened;
                break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    const auto heard = audio.stop();
    editor.reset();
    instance->releaseResources();

    std::cout << heard.blocks << " blocks (" << heard.emptyBlocks << " empty, " << heard.singleSampleBlocks << " of one sample, "
              << heard.fullBlocks << " of " << maxBlockSize << "), longest " << heard.longestBlockMilliseconds
              << " ms, longest wait off the CPU " << heard.longestWaitMilliseconds << " ms, peak " << heard.peak << "; "
              << done.rounds << " rounds of automation, " << done.programChanges << " program changes, " << done.stateSaves
              << " saves, " << done.stateRestores << " restores, " << done.editorsOpened << " editors opened\n";

    EXPECT_EQ (heard.nonFiniteSamples, 0);
    EXPECT_EQ (heard.subnormalSamples, 0);
    EXPECT_LE (heard.peak, outputBound);
    EXPECT_LT (heard.longestWaitMilliseconds, stallMilliseconds);

    // What the run has to have covered to mean anything.
    EXPECT_GT (heard.peak, 0.01f);
    EXPECT_GT (heard.emptyBlocks, 0);
    EXPECT_GT (heard.singleSampleBlocks, 0);
    EXPECT_GT (heard.fullBlocks, 0);
    EXPECT_GT (done.programChanges, 0);
    EXPECT_GT (done.stateRestores, 0);
    EXPECT_GT (done.editorsOpened, 0);
}
} // namespace
