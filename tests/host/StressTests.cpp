#include "plugin/ParameterTable.h"
#include "tests/host/HostedPlugin.h"
#include "tools/host/HostedParameters.h"
#include "tools/host/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr int maxBlockSize = 4096;

// Enough for thousands of calls from each thread to meet. Counted, not timed: a busy machine runs
// the same test, only longer. ThreadSanitizer's message thread takes some 0.3 s a round; a race
// shows the first time it happens.
#if defined(__SANITIZE_THREAD__)
constexpr int messageRounds = 100;
constexpr int audioBlocks = 300;
#else
constexpr int messageRounds = 2000;
constexpr int audioBlocks = 3000;
#endif

// Now and then a block sleeps on a lock of the framework's own that the message thread holds at
// the same moment (a parameter's listener lock as the VST3 wrapper passes on the host's changes,
// the message queue's), or on a page fault while the message thread maps memory: here, with two
// busy loops beside `ctest -j 2`, up to 10 blocks in 6000, and 14 in 4600 under AddressSanitizer.
// A lock the plug-in held while restoring a state put the audio thread to sleep in 137 blocks of
// 6300, one held while the editor opened in 230 of 4900.
constexpr int blocksPerSleep = 100;

// Whatever the voices and the reverb feed it, the drive puts out the average of tanh over one
// input step minus tanh (0.3), divided by the tanh of a gain of at least 1: at most
// (1 + tanh 0.3) / tanh 1 = 1.70 in magnitude. The volume adds at most +6 dB (2.0): 3.39.
constexpr float outputBound = 3.5f;

double milliseconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) * 1000.0 + static_cast<double> (now.tv_nsec) / 1.0e6;
}

// A call spends time off the CPU in one of two ways: runnable and waiting for a CPU (a busy
// machine, a hypervisor), or asleep, waiting for something to happen (a lock another thread
// holds, a condition, a message). Only sleeping says anything about the code called. The kernel
// keeps the two apart for each thread: it counts the times the thread gave up the CPU to sleep
// (voluntary context switches) and, in /proc/thread-self/schedstat, how long it has waited on a
// run queue.
class SleepMeter
{
public:
    struct Reading
    {
        double wallMs = 0.0;
        double cpuMs = 0.0;
        double queuedMs = 0.0;
        long sleeps = 0;
    };

    struct Span
    {
        long sleeps = 0;
        double offCpuMs = 0.0;
        double queuedMs = 0.0;
        double asleepMs = 0.0; // off the CPU and not waiting for one
    };

    // Measures the thread that creates it.
    SleepMeter() : schedstat (::open ("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~SleepMeter()
    {
        if (schedstat >= 0)
            ::close (schedstat);
    }

    bool seesRunQueue() const { return queuedMilliseconds() >= 0.0; }

    // Sleeps are counted on every Linux; without the run queue's time, waiting for a CPU counts
    // as time asleep.
    // The run queue is read first at the start and last at the end, and the CPU time inside the
    // wall time: waiting for a CPU between readings can only make the time asleep smaller.
    Reading start() const
    {
        Reading reading;
        reading.queuedMs = queuedMilliseconds();
        reading.sleeps = voluntarySwitches();
        reading.cpuMs = milliseconds (CLOCK_THREAD_CPUTIME_ID);
        reading.wallMs = milliseconds (CLOCK_MONOTONIC);
        return reading;
    }

    Reading end() const
    {
        Reading reading;
        reading.wallMs = milliseconds (CLOCK_MONOTONIC);
        reading.cpuMs = milliseconds (CLOCK_THREAD_CPUTIME_ID);
        reading.sleeps = voluntarySwitches();
        reading.queuedMs = queuedMilliseconds();
        return reading;
    }

    static Span between (const Reading& start, const Reading& end)
    {
        const auto offCpu = (end.wallMs - start.wallMs) - (end.cpuMs - start.cpuMs);
        const auto queued = std::max (0.0, end.queuedMs - start.queuedMs);
        return { end.sleeps - start.sleeps, offCpu, queued, offCpu - queued };
    }

private:
    static long voluntarySwitches()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    }

    // "cpu time, run queue time, time slices", in nanoseconds; -1 where the kernel keeps no count.
    double queuedMilliseconds() const
    {
        std::array<char, 96> text {};
        if (schedstat < 0 || ::pread (schedstat, text.data(), text.size() - 1, 0) <= 0)
            return -1.0;
        char* end = nullptr;
        std::strtoull (text.data(), &end, 10);
        return static_cast<double> (std::strtoull (end, nullptr, 10)) / 1.0e6;
    }

    int schedstat;

    JUCE_DECLARE_NON_COPYABLE (SleepMeter)
};

// The scheduler's letter for a thread of this process: 'R' running or runnable, 'S' asleep...
char schedulerState (pid_t thread)
{
    std::ifstream file ("/proc/self/task/" + std::to_string (thread) + "/stat");
    const std::string stat ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const auto nameEnd = stat.rfind (')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '?';
}

bool pinToCpu (int cpu)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (static_cast<size_t> (cpu), &set);
    return pthread_setaffinity_np (pthread_self(), sizeof (set), &set) == 0;
}

// What the stress test below rests on: the meter tells a call that waits for another thread from
// one that a busy machine keeps waiting for a CPU.
TEST (StressSleepMeterTest, CountsWaitingForALockAnotherThreadHoldsAsSleep)
{
    std::mutex mutex;
    std::unique_lock held (mutex);
    std::atomic<pid_t> waiter { 0 };
    SleepMeter::Span span;

    std::thread thread ([&] {
        const SleepMeter meter;
        const auto start = meter.start();
        waiter = static_cast<pid_t> (gettid());
        {
            const std::lock_guard lock (mutex);
        }
        span = SleepMeter::between (start, meter.end());
    });

    // Once the thread sleeps on the lock, it sleeps for as long as the lock stays held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while ((waiter == 0 || schedulerState (waiter) != 'S') && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    held.unlock();
    thread.join();

    std::cout << span.sleeps << " sleeps, " << span.asleepMs << " ms asleep, " << span.queuedMs << " ms waiting for a CPU\n";
    EXPECT_GE (span.sleeps, 1);
    EXPECT_GT (span.asleepMs, 45.0);
}

TEST (StressSleepMeterTest, DoesNotCountWaitingForACpuAsSleep)
{
    // Two threads that never sleep share one CPU: each waits for the other's turns to end.
    const auto cpu = sched_getcpu();
    ASSERT_GE (cpu, 0);
    std::atomic<bool> rivalPinned { false };
    std::atomic<bool> measuring { true };
    std::thread rival ([&] {
        rivalPinned = pinToCpu (cpu);
        while (measuring)
        {
        }
    });

    bool pinned = false;
    SleepMeter::Span span;
    std::thread measured ([&] {
        pinned = pinToCpu (cpu);
        const SleepMeter meter;
        const auto start = meter.start();
        for (const auto cpuStart = milliseconds (CLOCK_THREAD_CPUTIME_ID); milliseconds (CLOCK_THREAD_CPUTIME_ID) - cpuStart < 100.0;)
        {
        }
        span = SleepMeter::between (start, meter.end());
    });
    measured.join();
    measuring = false;
    rival.join();

    std::cout << span.sleeps << " sleeps, " << span.asleepMs << " ms asleep, " << span.queuedMs << " ms waiting for a CPU\n";
    ASSERT_TRUE (pinned && rivalPinned);
    ASSERT_GT (span.offCpuMs, 20.0) << "the rival never held the CPU: this shows nothing";
    EXPECT_EQ (span.sleeps, 0);
    // Time a hypervisor takes from the machine counts as neither CPU nor run queue: half is room.
    if (SleepMeter().seesRunQueue())
    {
        EXPECT_LT (span.asleepMs, 0.5 * span.offCpuMs) << "off the CPU for " << span.offCpuMs << " ms";
    }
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
    double longestQueuedMilliseconds = 0.0;
    int blocksThatSlept = 0;
    double longestSleepMilliseconds = 0.0;
    double totalSleepMilliseconds = 0.0;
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

    int blocks() const { return blocksDone; }

private:
    void run()
    {
        const SleepMeter meter;

        while (running)
        {
            const auto numSamples = nextBlockSize();
            buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
            buffer.clear();
            midi.clear();
            addNotes (numSamples);

            const auto start = meter.start();
            instance.processBlock (buffer, midi);
            const auto end = meter.end();

            const auto span = SleepMeter::between (start, end);
            report.longestBlockMilliseconds = std::max (report.longestBlockMilliseconds, end.wallMs - start.wallMs);
            report.longestQueuedMilliseconds = std::max (report.longestQueuedMilliseconds, span.queuedMs);
            if (span.sleeps > 0)
            {
                ++report.blocksThatSlept;
                report.longestSleepMilliseconds = std::max (report.longestSleepMilliseconds, span.asleepMs);
                report.totalSleepMilliseconds += std::max (0.0, span.asleepMs);
            }
            inspect (numSamples);
            ++blocksDone;
        }
    }

    int nextBlockSize()
    {
        switch (random.nextInt (8))
        {
            case 0: return 0;
            case 1: return 1;
            case 2: return maxBlockSize;
            case 3: return 2 + random.nextInt (63);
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
    std::atomic<int> blocksDone { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (AudioThread)
};

std::vector<juce::AudioProcessorParameter*> nineParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (const auto& known : Params::table)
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
    double longestCallMilliseconds = 0.0;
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

    // Only a stuck audio thread keeps the rounds going this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (5);

    for (; done.rounds < messageRounds || audio.blocks() < audioBlocks; ++done.rounds)
    {
        if (std::chrono::steady_clock::now() > deadline)
            break;

        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());

        const auto callStart = milliseconds (CLOCK_MONOTONIC);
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
        done.longestCallMilliseconds = std::max (done.longestCallMilliseconds, milliseconds (CLOCK_MONOTONIC) - callStart);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    const auto heard = audio.stop();
    editor.reset();
    instance->releaseResources();

    std::cout << heard.blocks << " blocks (" << heard.emptyBlocks << " empty, " << heard.singleSampleBlocks << " of one sample, "
              << heard.fullBlocks << " of " << maxBlockSize << "), longest " << heard.longestBlockMilliseconds << " ms, longest wait for a CPU "
              << heard.longestQueuedMilliseconds << " ms; " << heard.blocksThatSlept << " slept, longest " << heard.longestSleepMilliseconds
              << " ms, in all " << heard.totalSleepMilliseconds << " ms; peak " << heard.peak << "; " << done.rounds << " rounds of automation, "
              << done.programChanges << " program changes, " << done.stateSaves << " saves, " << done.stateRestores << " restores, "
              << done.editorsOpened << " editors opened, longest of these " << done.longestCallMilliseconds << " ms\n";

    EXPECT_GE (done.rounds, messageRounds) << "in five minutes";
    EXPECT_GE (heard.blocks, audioBlocks) << "in five minutes";
    EXPECT_EQ (heard.nonFiniteSamples, 0);
    EXPECT_EQ (heard.subnormalSamples, 0);
    EXPECT_LE (heard.peak, outputBound);
#if ! defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's hundred rounds hold too few restores and editors to tell a lock from
    // chance (2 or 3 sleeps in 1200 blocks, up to 28 ms): the other builds judge this.
    EXPECT_LE (heard.blocksThatSlept, heard.blocks / blocksPerSleep);
#endif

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
