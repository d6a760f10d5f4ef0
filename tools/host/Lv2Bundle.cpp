/*
 * Reads a plug-in URI and the preset labels from one LV2 bundle. lilv loads the bundle into a
 * fresh world, and the first plug-in found gives the URI. The presets related to that plug-in are
 * sorted by URI and reduced to their labels. The world and the nodes created here are held in
 * unique_ptrs with lilv's free functions.
 */
#include "tools/host/Lv2Bundle.h"

#include "tools/host/StandardErrorCapture.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace zel::host
{
namespace
{
constexpr auto presetClass = "http://lv2plug.in/ns/ext/presets#Preset";
constexpr auto labelProperty = "http://www.w3.org/2000/01/rdf-schema#label";

struct WorldFree
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};
struct NodeFree
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
struct NodesFree
{
    void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;
} // namespace

juce::Result readLv2Bundle (const juce::File& bundle, Lv2BundleContents& contents)
{
    // A world of its own: nothing but this bundle is loaded, so whatever it finds is the bundle's.
    const std::unique_ptr<LilvWorld, WorldFree> world (lilv_world_new());
    // lilv takes a bundle as a folder URI, which ends in '/'.
    const Node bundleUri (lilv_new_file_uri (world.get(), nullptr, (bundle.getFullPathName() + "/").toRawUTF8()));
    if (bundleUri == nullptr)
        return juce::Result::fail ("cannot make a URI of " + bundle.getFullPathName());

    {
        // lilv's words for a bundle it cannot read go into zelpad's one line.
        const StandardErrorCapture lilvErrors;
        lilv_world_load_bundle (world.get(), bundleUri.get());
        // The capture ends with this block, so it catches only the messages from loading the
        // bundle.
        if (lilv_plugins_size (lilv_world_get_all_plugins (world.get())) == 0)
        {
            const auto why = lilvErrors.firstLine();
            return juce::Result::fail (bundle.getFullPathName() + " describes no LV2 plug-in" + (why.isEmpty() ? juce::String() : " (" + why + ")"));
        }
    }

    const auto* plugins = lilv_world_get_all_plugins (world.get());
    // Only the first plug-in is read when a bundle describes several.
    const auto* plugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    contents.pluginUri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));

    const Node presetType (lilv_new_uri (world.get(), presetClass));
    const Node label (lilv_new_uri (world.get(), labelProperty));
    const std::unique_ptr<LilvNodes, NodesFree> presets (lilv_plugin_get_related (plugin, presetType.get()));

    std::vector<std::pair<juce::String, juce::String>> uriAndLabel;
    LILV_FOREACH (nodes, i, presets.get())
    {
        const auto* preset = lilv_nodes_get (presets.get(), i);
        const Node name (lilv_world_get (world.get(), preset, label.get(), nullptr));
        // A preset without a label keeps an empty name, so the names stay in step with the
        // presets.
        uriAndLabel.emplace_back (lilv_node_as_uri (preset), name != nullptr ? lilv_node_as_string (name.get()) : "");
    }
    // A natural compare puts preset2 before preset10, which a plain string compare would not.
    std::sort (uriAndLabel.begin(), uriAndLabel.end(), [] (const auto& a, const auto& b) { return a.first.compareNatural (b.first) < 0; });

    contents.programNames.clear();
    for (const auto& [uri, name] : uriAndLabel)
        contents.programNames.add (name);
    return juce::Result::ok();
}
} // namespace zel::host
