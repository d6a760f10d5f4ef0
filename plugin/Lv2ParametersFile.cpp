// zelpad_lv2_parameters FILE: writes the LV2 bundle's parameters.ttl, what JUCE's helper does not
// say of the parameters in dsp.ttl: the unit of the values hosts show. Its manifest points to this
// file as well as to dsp.ttl.

#include "plugin/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
const juce::String pluginUri { JucePlugin_LV2URI };

// Hosts show an LV2 parameter's value as a plain number in the parameter's own units. A
// proportion runs from 0 to 1, so it is a coefficient, which LV2's units convert to the
// percentage the plug-in's own texts show; units:pc would make 0.5 read as 0.5 %.
const char* lv2Unit (Params::Unit unit)
{
    switch (unit)
    {
        case Params::Unit::seconds: return "units:s";
        case Params::Unit::decibels: return "units:db";
        case Params::Unit::proportion: break;
    }
    return "units:coef";
}

juce::String parametersTtl()
{
    juce::String ttl;
    ttl << "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n";
    // JUCE's wrapper names each parameter by the plug-in's URI and the parameter's ID.
    for (const auto& info : Params::table)
        ttl << "\n<" << pluginUri << ":" << info.id << ">\n\tunits:unit " << lv2Unit (info.unit) << " .\n";
    return ttl;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zelpad_lv2_parameters FILE\n";
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! file.replaceWithText (parametersTtl(), false, false, "\n"))
    {
        std::cerr << "zelpad_lv2_parameters: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
