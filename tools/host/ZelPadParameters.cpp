/*
 * Holds the tool's fixed table of the nine parameters with their plain ranges and units, built
 * once on first use, and derives the longest tail from it.
 */
#include "tools/host/ZelPadParameters.h"

#include "plugin/Params.h"

namespace zel::host
{
const std::vector<ZelPadParameter>& zelPadParameters()
{
    static const std::vector<ZelPadParameter> parameters {
        { Params::bright, 0.0, 1.0, {} },      { Params::motion, 0.0, 1.0, {} },       { Params::shimmer, 0.0, 1.0, {} },
        { Params::odd, 0.0, 1.0, {} },         { Params::attack, 0.05, 8.0, "s" },     { Params::release, 0.05, 12.0, "s" },
        { Params::space, 0.0, 1.0, {} },       { Params::drive, 0.0, 1.0, {} },        { Params::volume, -60.0, 6.0, "dB" },
    };
    return parameters;
}

const ZelPadParameter* findZelPadParameter (const juce::String& id)
{
    for (const auto& parameter : zelPadParameters())
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

double zelPadMaximumTailSeconds()
{
    constexpr double longestReverbDecaySeconds = 6.0;
    constexpr double marginSeconds = 2.0;
    // With release at most 12 s this is 12 + 2 × 6 + 2 = 26 seconds; release must stay in the
    // table, since the lookup's result is not checked for null.
    return findZelPadParameter (Params::release)->maximum + 2.0 * longestReverbDecaySeconds + marginSeconds;
}
} // namespace zel::host
