/*
 * Turns --automate text into time-stamped parameter settings and plays them during a render.
 * parseAutomation appends one AutomationPoint for each POS:VALUE entry. AutomationPlayer sorts the
 * points, and resolve must fill their plug-in values before rendering. beforeBlock is then called
 * once per block with rising starts and applies the points through a cursor that only moves
 * forward.
 */
#include "tools/host/Automation.h"

#include "tools/host/WholeNumber.h"

#include <algorithm>

namespace zel::host
{
juce::Result parseAutomation (const juce::String& text, std::vector<AutomationPoint>& points)
{
    const auto malformed = [&text] (const juce::String& why) { return juce::Result::fail ("malformed automation '" + text + "': " + why + " (expected ID=POS:VALUE[,POS:VALUE...])"); };

    if (! text.containsChar ('='))
        return malformed ("no '='");

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto list = text.fromFirstOccurrenceOf ("=", false, false);
    if (id.isEmpty())
        return malformed ("no parameter ID before '='");
    if (list.trim().isEmpty())
        return malformed ("no POS:VALUE after '='");
    // Commas inside double quotes stay in one entry, so gain=0:0.5,48000:1 gives the entries 0:0.5
    // and 48000:1. A failing entry returns at once, and the points from earlier entries stay
    // appended.
    for (const auto& entry : juce::StringArray::fromTokens (list, ",", "\""))
    {
        if (! entry.containsChar (':'))
            return malformed ("'" + entry + "' has no ':' between position and value");

        const auto position = parseWholeNumber (entry.upToFirstOccurrenceOf (":", false, false).trim());
        if (! position.has_value() || *position < 0)
            return malformed ("the position in '" + entry + "' is not a sample position (a whole number from 0)");

        AutomationPoint point;
        point.position = *position;

        const auto value = entry.fromFirstOccurrenceOf (":", false, false).trim().unquoted();
        if (value.trim().isEmpty())
            return malformed ("'" + entry + "' has no value after ':'");
        // Rebuilding ID=VALUE checks the value exactly as --param would.
        if (const auto parsed = parseParameterSetting (id + "=" + value, point.setting); parsed.failed())
            return parsed;
        points.push_back (point);
    }
    return juce::Result::ok();
}

AutomationPlayer::AutomationPlayer (std::vector<AutomationPoint> pointsToPlay) : points (std::move (pointsToPlay))
{
    // A stable sort keeps points at the same position in their given order, so the later one is
    // applied last.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.position < b.position; });
}

juce::int64 AutomationPlayer::lastPosition() const
{
    return points.empty() ? 0 : points.back().position;
}

juce::Result AutomationPlayer::resolve (juce::AudioPluginInstance& instance)
{
    resolved.assign (points.size(), {});
    for (size_t i = 0; i < points.size(); ++i)
        if (const auto result = resolveParameterSetting (instance, points[i].setting, resolved[i]); result.failed())
            return result;
    return juce::Result::ok();
}

void AutomationPlayer::beforeBlock (juce::int64 start, int numSamples)
{
    // This applies every pending point before the block's end, including any whose position lies
    // before start, so a late point is applied rather than skipped. With start 512 and 256
    // samples, points below 768 go. Nothing applies until resolve has filled resolved.
    for (; next < resolved.size() && points[next].position < start + numSamples; ++next)
        applyParameterSetting (resolved[next]);
}
} // namespace zel::host
