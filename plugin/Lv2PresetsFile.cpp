// zelpad_lv2_presets FILE: writes the LV2 bundle's presets.ttl from the factory presets, after
// JUCE's helper has written the rest of the bundle's description. Its manifest names each preset
// by the same URI, with this file as rdfs:seeAlso; loading one, the LV2 wrapper selects the program
// stored under the Program key.

#include "plugin/Presets.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
const juce::String pluginUri { JucePlugin_LV2URI };
const juce::String programKey = pluginUri + ":Program";

juce::String quoted (const juce::String& text) { return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\""; }

juce::String presetsTtl()
{
    juce::String ttl;
    ttl << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n";
    ttl << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n";
    ttl << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n";
    ttl << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n";
    ttl << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n";
    ttl << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    ttl << "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n";

    // Hosts and validators need every property a state uses defined, with a label.
    ttl << "\n<" << programKey << ">\n";
    ttl << "\ta rdf:Property ;\n";
    ttl << "\trdfs:label \"Program\" ;\n";
    ttl << "\trdfs:comment \"The factory program a preset selects, counted from 0.\" ;\n";
    ttl << "\trdfs:range atom:Int .\n";

    const auto& presets = Presets::getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        ttl << "\n<" << pluginUri << ":preset" << juce::String (i + 1) << ">\n";
        ttl << "\ta pset:Preset ;\n";
        ttl << "\tlv2:appliesTo <" << pluginUri << "> ;\n";
        ttl << "\trdfs:label " << quoted (presets[i].name) << " ;\n";
        ttl << "\trdfs:comment " << quoted (presets[i].description) << " ;\n";
        ttl << "\tstate:state [\n";
        ttl << "\t\t<" << programKey << "> \"" << juce::String (i) << "\"^^xsd:int\n";
        ttl << "\t] .\n";
    }
    return ttl;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: zelpad_lv2_presets FILE\n";
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! file.replaceWithText (presetsTtl(), false, false, "\n"))
    {
        std::cerr << "zelpad_lv2_presets: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
