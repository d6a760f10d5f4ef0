/*
 * Draws one progress line on standard error for a long render and rewrites it in place. The
 * constructor records the start time and whether anything may show at all; update takes the
 * running sample count and redraws at most every quarter second once two seconds have passed;
 * finish erases the line only if update drew one.
 */
#include "tools/host/RenderProgress.h"

#include <cstdio>
#include <unistd.h>

namespace zel::host
{
namespace
{
constexpr double quietSeconds = 2.0;
constexpr double refreshSeconds = 0.25;

double now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

juce::String duration (double seconds)
{
    // 75.4 seconds becomes whole 75, shown as "1 min 15 s"; below a minute one decimal is kept, as
    // "42.3 s".
    if (seconds < 60.0)
        return juce::String (seconds, 1) + " s";
    const auto whole = static_cast<int> (seconds);
    return juce::String (whole / 60) + " min " + juce::String (whole % 60).paddedLeft ('0', 2) + " s";
}
} // namespace

RenderProgress::RenderProgress (double rate, juce::int64 expected, bool known, bool wanted)
    : sampleRate (rate), expectedSamples (expected), lengthIsKnown (known), enabled (wanted && isatty (STDERR_FILENO) != 0), startTime (now())
{
}

void RenderProgress::update (juce::int64 samplesDone)
{
    if (! enabled)
        return;

    const auto time = now();
    const auto elapsed = time - startTime;
    // A count of zero is skipped, because the speed would be zero and the time left divides by it.
    if (elapsed < quietSeconds || time - lastShown < refreshSeconds || samplesDone == 0)
        return;
    lastShown = time;

    const auto audioSeconds = static_cast<double> (samplesDone) / sampleRate;
    const auto speed = audioSeconds / elapsed;
    const auto remaining = static_cast<double> (expectedSamples - samplesDone) / sampleRate / speed;

    juce::String line;
    if (lengthIsKnown)
        line << "rendering: " << juce::String (100.0 * static_cast<double> (samplesDone) / static_cast<double> (expectedSamples), 1) << " % ("
             << duration (audioSeconds) << " of " << duration (static_cast<double> (expectedSamples) / sampleRate) << "), "
             << juce::String (speed, 1) << "x real time, " << duration (remaining) << " left";
    else
        line << "rendering until silent: " << duration (audioSeconds) << " done, " << juce::String (speed, 1) << "x real time, at most "
             << duration (remaining) << " left";

    // A carriage return and the erase-line sequence clear the previous text first, so a shorter
    // line leaves nothing of a longer one behind.
    std::fprintf (stderr, "\r\033[K%s", line.toRawUTF8());
    std::fflush (stderr);
    shown = true;
}

void RenderProgress::finish()
{
    if (! shown)
        return;
    std::fprintf (stderr, "\r\033[K");
    std::fflush (stderr);
    shown = false;
}
} // namespace zel::host
