#include "tests/host/HostedPlugin.h"
#include "tools/host/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>

namespace
{
using zel::test::allFinite;
using zel::test::loadBuiltPlugin;
using zel::test::testBlockSize;
using zel::test::testSampleRate;

const std::initializer_list<int> chord { 48, 55, 64 };
constexpr int a4 = 69;

juce::MidiBuffer noteOns (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    for (const auto note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
    return midi;
}

juce::MidiBuffer noteOffs (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    for (const auto note : notes)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

// Processes `numSamples` in blocks of `blockSize` as a host's audio thread does, with `events`
// at the start of the first block. Preparing is left to the caller: that is what is tested.
juce::AudioBuffer<float> play (juce::AudioPluginInstance& instance, int numSamples, juce::MidiBuffer events = {}, int blockSize = testBlockSize)
{
    const auto numChannels = instance.getTotalNumOutputChannels();
    juce::AudioBuffer<float> output (numChannels, numSamples);
    juce::AudioBuffer<float> block (numChannels, blockSize);

    int done = 0;
    do
    {
        const auto size = juce::jmin (blockSize, numSamples - done);
        block.setSize (numChannels, size, false, false, true);
        block.clear();
        instance.processBlock (block, events);
        events.clear();
        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, done, block, channel, 0, size);
        done += size;
    } while (done < numSamples);

    return output;
}

int seconds (const juce::AudioPluginInstance& instance, double duration)
{
    return static_cast<int> (duration * instance.getSampleRate());
}

// The level of one frequency in the sum of the channels, over a Hann window.
double levelAt (const juce::AudioBuffer<float>& audio, double frequency, double sampleRate)
{
    const auto length = audio.getNumSamples();
    double real = 0.0;
    double imaginary = 0.0;
    for (int i = 0; i < length; ++i)
    {
        double sample = 0.0;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            sample += audio.getSample (channel, i);
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        real += window * sample * std::cos (phase);
        imaginary -= window * sample * std::sin (phase);
    }
    return std::hypot (real, imaginary) / length;
}

//==============================================================================
// Whatever a host calls before playing, a chord that follows sounds exactly as from an instance
// prepared once. JUCE's hosting lets a repeated prepare with unchanged settings go no further;
// with a new block size or rate the plug-in is deactivated and prepared again.
struct PrepareCase
{
    const char* name;
    std::function<void (juce::AudioPluginInstance&)> calls;
};

class HostCallOrderPrepareTest : public ::testing::TestWithParam<PrepareCase>
{
};

TEST_P (HostCallOrderPrepareTest, LeavesNoTraceInTheNotesThatFollow)
{
    const auto reference = loadBuiltPlugin();
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (instance, nullptr);

    reference->prepareToPlay (testSampleRate, testBlockSize);
    const auto expected = play (*reference, seconds (*reference, 2.0), noteOns (chord));

    GetParam().calls (*instance);
    const auto audio = play (*instance, seconds (*instance, 2.0), noteOns (chord));

    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
    EXPECT_TRUE (zel::test::identical (audio, expected));
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          HostCallOrderPrepareTest,
                          ::testing::Values (PrepareCase { "TwiceWithoutRelease",
                                                           [] (auto& instance) {
                                                               instance.prepareToPlay (testSampleRate, testBlockSize);
                                                               instance.prepareToPlay (testSampleRate, testBlockSize);
                                                           } },
                                             PrepareCase { "TwiceWithoutReleaseAtANewBlockSize",
                                                           [] (auto& instance) {
                                                               instance.prepareToPlay (testSampleRate, 64);
                                                               instance.prepareToPlay (testSampleRate, testBlockSize);
                                                           } },
                                             PrepareCase { "TwiceWithoutReleaseAtANewRate",
                                                           [] (auto& instance) {
                                                               instance.prepareToPlay (96000.0, testBlockSize);
                                                               instance.prepareToPlay (testSampleRate, testBlockSize);
                                                           } },
                                             PrepareCase { "ReleaseThenPrepareAgain",
                                                           [] (auto& instance) {
                                                               instance.prepareToPlay (testSampleRate, testBlockSize);
                                                               instance.releaseResources();
                                                               instance.prepareToPlay (testSampleRate, testBlockSize);
                                                           } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// A chord sounds at 48 kHz in blocks of 512; then the host prepares again, with or without
// releasing first, and goes on with a new note at the new settings.
struct WhileSoundingCase
{
    const char* name;
    bool releaseFirst;
    double sampleRate;
    int blockSize;
};

class HostCallOrderWhileSoundingTest : public ::testing::TestWithParam<WhileSoundingCase>
{
};

TEST_P (HostCallOrderWhileSoundingTest, NewNotesSoundInTuneAndTheTailEndsInSilence)
{
    const auto& settings = GetParam();
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (testSampleRate, testBlockSize);
    const auto before = play (*instance, seconds (*instance, 1.0), noteOns (chord));
    ASSERT_GT (before.getMagnitude (0, before.getNumSamples()), 0.01f);

    if (settings.releaseFirst)
        instance->releaseResources();
    instance->prepareToPlay (settings.sampleRate, settings.blockSize);

    const auto note = play (*instance, seconds (*instance, 2.0), noteOns ({ a4 }), settings.blockSize);
    EXPECT_TRUE (allFinite (note));
    EXPECT_GT (note.getMagnitude (0, note.getNumSamples()), 0.01f);
    // Voices left at the old rate would play it an octave down, with its fundamental at 220 Hz.
    EXPECT_GT (levelAt (note, 440.0, settings.sampleRate), 10.0 * levelAt (note, 220.0, settings.sampleRate));

    const auto tail = play (*instance, seconds (*instance, 30.0), noteOffs ({ 48, 55, 64, a4 }), settings.blockSize);
    EXPECT_TRUE (allFinite (tail));
    const auto lastSecond = seconds (*instance, 1.0);
    EXPECT_EQ (tail.getMagnitude (tail.getNumSamples() - lastSecond, lastSecond), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          HostCallOrderWhileSoundingTest,
                          ::testing::Values (WhileSoundingCase { "NewRateWithoutRelease", false, 96000.0, testBlockSize },
                                             WhileSoundingCase { "ReleaseThenNewRate", true, 44100.0, testBlockSize },
                                             WhileSoundingCase { "ReleaseThenSameRate", true, testSampleRate, testBlockSize },
                                             // A VST3 host never exceeds the largest block it last prepared for
                                             // (JUCE's VST3 client hands the plug-in a buffer of that size), so a
                                             // host with longer blocks prepares again first.
                                             WhileSoundingCase { "LongerBlocksThanEverBefore", false, testSampleRate, 8192 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (HostCallOrderTest, NotesInAnEmptyBlockSoundAsFromTheNextBlock)
{
    const auto reference = loadBuiltPlugin();
    const auto instance = loadBuiltPlugin();
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (instance, nullptr);
    reference->prepareToPlay (testSampleRate, testBlockSize);
    instance->prepareToPlay (testSampleRate, testBlockSize);

    const auto expected = play (*reference, seconds (*reference, 1.0), noteOns (chord));
    play (*instance, 0, noteOns (chord));
    const auto audio = play (*instance, seconds (*instance, 1.0));

    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
    EXPECT_TRUE (zel::test::identical (audio, expected));
}

//==============================================================================
// Pumps the message loop until `done` says so; false if it has not within a minute.
bool dispatchMessagesUntil (const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// Pumps the message loop until every message posted before the call has been delivered: the
// queue is first in, first out.
bool dispatchMessagesPostedSoFar()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return dispatchMessagesUntil ([delivered] { return delivered->load(); });
}

// A host's audio thread holding the chord, one block about every 5 ms.
class ChordPlayer
{
public:
    explicit ChordPlayer (juce::AudioPluginInstance& instance)
        : thread ([this, &instance] { run (instance); })
    {
    }

    ~ChordPlayer() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    float peak() const { return loudest; }
    bool allFinite() const { return finite; }
    int blocks() const { return blocksDone; }

private:
    void run (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> block (instance.getTotalNumOutputChannels(), testBlockSize);
        auto midi = noteOns (chord);

        while (running)
        {
            block.clear();
            instance.processBlock (block, midi);
            midi.clear();
            finite = finite && zel::test::allFinite (block);
            loudest = std::max (loudest.load(), block.getMagnitude (0, block.getNumSamples()));
            ++blocksDone;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    std::atomic<bool> running { true };
    std::atomic<float> loudest { 0.0f };
    std::atomic<bool> finite { true };
    std::atomic<int> blocksDone { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (ChordPlayer)
};

// In JUCE's hosting an editor must go before its instance (it tells the instance so when it is
// deleted), so a host destroys a plug-in whose window is open by closing the window and
// destroying the instance at once, with no message handled in between; the audio thread stops
// before or after the window closes.
struct TeardownCase
{
    const char* name;
    bool closeEditorFirst;
};

class HostCallOrderTeardownTest : public ::testing::TestWithParam<TeardownCase>
{
};

TEST_P (HostCallOrderTeardownTest, DestroyingWhileNotesSoundAndTheEditorIsOpenLeavesTheBundleUsable)
{
    if (! zel::host::canOpenDisplay())
        GTEST_SKIP() << "the editor needs an X display; run the tests under scripts/with-display.sh";

    auto instance = loadBuiltPlugin();
    ASSERT_NE (instance, nullptr);
    instance->setNonRealtime (false);
    instance->prepareToPlay (testSampleRate, testBlockSize);

    ChordPlayer player (*instance);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Long enough for the editor's meter and repaint timers to run many times, and for half a
    // second of the chord (peak about 0.2) to have played with the editor open: blocks are
    // counted, as a slow build (ThreadSanitizer's) fits fewer of them into any given time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto blocksWithTheEditorOpen = static_cast<int> (0.5 * testSampleRate / testBlockSize);
    const auto blocksBefore = player.blocks();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return player.blocks() >= blocksBefore + blocksWithTheEditorOpen; }))
        << "the audio thread played " << player.blocks() - blocksBefore << " blocks in a minute";
    // The window holds the plug-in's own view, at its size.
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 400);

    if (GetParam().closeEditorFirst)
    {
        editor.reset();
        player.stop();
    }
    else
    {
        player.stop();
        editor.reset();
    }
    instance.reset();

    // Whatever the editor or the instance left queued now finds them gone.
    ASSERT_TRUE (dispatchMessagesPostedSoFar());

    EXPECT_TRUE (player.allFinite());
    EXPECT_GT (player.peak(), 0.01f);

    const auto next = loadBuiltPlugin();
    ASSERT_NE (next, nullptr);
    const auto audio = zel::test::renderNotes (*next, zel::test::testChord(), 1.0);
    EXPECT_TRUE (allFinite (audio));
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (BuiltBundle,
                          HostCallOrderTeardownTest,
                          ::testing::Values (TeardownCase { "StopAudioCloseEditorDestroy", false },
                                             TeardownCase { "CloseEditorStopAudioDestroy", true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
