#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The built LV2 bundle as lilv, the library Linux LV2 hosts are built on, meets it: its presets
// as a host lists them, and the parameter values a host reads from the plug-in's patch:Set
// messages, in a plug-in run as a host runs it. No JUCE here: lilv alone, as Debian packages it.
namespace
{
const std::string pluginUri = "urn:zelaudio:zelpad";
constexpr uint32_t blockSize = 256;
constexpr double sampleRate = 48000.0;

// The nine parameters' defaults, in their own units.
const std::map<std::string, float> defaults {
    { "bright", 0.5f },
    { "motion", 0.5f },
    { "shimmer", 0.4f },
    { "odd", 0.5f },
    { "attack", 1.0f },
    { "release", 2.5f },
    { "space", 0.35f },
    { "drive", 0.1f },
    { "volume", -10.0f },
};

// A factory preset sets only what it lists; the rest keep their values.
std::map<std::string, float> withDefaults (const std::map<std::string, float>& set)
{
    auto values = defaults;
    for (const auto& [id, value] : set)
        values[id] = value;
    return values;
}

struct FactoryPreset
{
    std::string uri;
    std::string label;
    std::map<std::string, float> values;
};

void PrintTo (const FactoryPreset& preset, std::ostream* out) { *out << preset.label; }

const std::vector<FactoryPreset> factoryPresets {
    { pluginUri + ":preset1", "Living Pad", withDefaults ({ { "bright", 0.5f }, { "motion", 0.6f }, { "shimmer", 0.4f } }) },
    { pluginUri + ":preset2",
      "Dark Choir",
      withDefaults ({ { "bright", 0.25f }, { "motion", 0.4f }, { "shimmer", 0.6f }, { "odd", 0.7f }, { "attack", 2.0f }, { "release", 5.0f } }) },
    { pluginUri + ":preset3", "Bright Halo", withDefaults ({ { "bright", 0.85f }, { "motion", 0.7f }, { "shimmer", 0.3f }, { "odd", 0.3f } }) },
    { pluginUri + ":preset4",
      "Slow Breath",
      withDefaults ({ { "bright", 0.4f }, { "motion", 0.9f }, { "shimmer", 0.5f }, { "attack", 4.0f }, { "release", 8.0f } }) },
};

// A host's URI map.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, static_cast<LV2_URID> (uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    std::string unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string(); }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

// One lilv world that has read the build's bundle and LV2's own vocabularies, nothing else.
class Lv2World
{
public:
    Lv2World()
    {
        lilv_world_load_specifications (world);
        const Node bundle { lilv_new_file_uri (world, nullptr, (std::string (ZELPAD_TEST_LV2_BUNDLE) + "/").c_str()) };
        lilv_world_load_bundle (world, bundle.get());
        const Node uri { lilv_new_uri (world, pluginUri.c_str()) };
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());
    }

    ~Lv2World() { lilv_world_free (world); }

    Node uri (const std::string& text) const { return Node { lilv_new_uri (world, text.c_str()) }; }

    // The one value of subject's property, as a string; empty when there is none.
    std::string get (const LilvNode* subject, const char* property) const
    {
        const auto predicate = uri (property);
        const Node value { lilv_world_get (world, subject, predicate.get(), nullptr) };
        if (value == nullptr)
            return {};
        return lilv_node_is_uri (value.get()) ? lilv_node_as_uri (value.get()) : lilv_node_as_string (value.get());
    }

    LilvWorld* const world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};

constexpr auto rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr auto rdfsComment = "http://www.w3.org/2000/01/rdf-schema#comment";
constexpr auto rdfsSeeAlso = "http://www.w3.org/2000/01/rdf-schema#seeAlso";

std::vector<std::string> presetUris (const Lv2World& lv2)
{
    std::vector<std::string> uris;
    const auto presetClass = lv2.uri (LV2_PRESETS__Preset);
    LilvNodes* related = lilv_plugin_get_related (lv2.plugin, presetClass.get());
    LILV_FOREACH (nodes, i, related)
    uris.push_back (lilv_node_as_uri (lilv_nodes_get (related, i)));
    lilv_nodes_free (related);
    return uris;
}

TEST (LilvPresets, ManifestNamesEachFactoryPresetAndPointsToItsFileInTheBundle)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    const auto uris = presetUris (lv2);
    ASSERT_EQ (uris.size(), factoryPresets.size());

    const auto bundleUri = std::string (lilv_node_as_uri (lilv_plugin_get_bundle_uri (lv2.plugin)));
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.label);
        const auto node = lv2.uri (preset.uri);
        EXPECT_NE (std::find (uris.begin(), uris.end(), preset.uri), uris.end());
        // Before the preset's own file is read, the manifest alone has neither state nor comment.
        EXPECT_EQ (lv2.get (node.get(), LV2_STATE__state), "");
        EXPECT_EQ (lv2.get (node.get(), rdfsComment), "");
        EXPECT_EQ (lv2.get (node.get(), rdfsSeeAlso), bundleUri + "presets.ttl");
    }
}

TEST (LilvPresets, EachReadsAsAFactoryPresetWithItsLabelAndAOneLineComment)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.label);
        const auto node = lv2.uri (preset.uri);
        ASSERT_GE (lilv_world_load_resource (lv2.world, node.get()), 0);

        EXPECT_EQ (lv2.get (node.get(), rdfsLabel), preset.label);
        const auto comment = lv2.get (node.get(), rdfsComment);
        EXPECT_GT (comment.size(), 20u);
        EXPECT_EQ (comment.find ('\n'), std::string::npos);
        EXPECT_NE (lv2.get (node.get(), LV2_STATE__state), "");
    }
}

// What lv2info shows as the author: the company, and no homepage or e-mail, for the product sets
// none (an empty one used to read as the address of the bundle's own dsp.ttl).
TEST (LilvPlugin, NamesItsMakerWithNoMadeUpAddresses)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    const Node name { lilv_plugin_get_author_name (lv2.plugin) };
    const Node email { lilv_plugin_get_author_email (lv2.plugin) };
    const Node homepage { lilv_plugin_get_author_homepage (lv2.plugin) };

    ASSERT_NE (name, nullptr);
    EXPECT_STREQ (lilv_node_as_string (name.get()), "ZEL Audio");
    EXPECT_EQ (email, nullptr) << lilv_node_as_string (email.get());
    EXPECT_EQ (homepage, nullptr) << lilv_node_as_string (homepage.get());
}

// The version hosts compare when they discover bundles, from the manifest alone (before
// dsp.ttl is read): even, which LV2 reads as a release (odd, or minor version 0, is a
// development version).
TEST (LilvPlugin, ItsManifestGivesAReleaseVersion)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    const auto plugin = lv2.uri (pluginUri);
    const auto minor = lv2.get (plugin.get(), LV2_CORE__minorVersion);
    const auto micro = lv2.get (plugin.get(), LV2_CORE__microVersion);

    ASSERT_FALSE (minor.empty());
    ASSERT_FALSE (micro.empty());
    EXPECT_GT (std::stoi (minor), 0);
    EXPECT_EQ (std::stoi (minor) % 2, 0) << minor;
    EXPECT_EQ (std::stoi (micro) % 2, 0) << micro;
}

// What lv2info shows of the product and its maker: the product's one-line description, and
// ZEL Audio as the company it is.
TEST (LilvPlugin, DescribesTheProductAndItsMakerAsAnOrganisation)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    lilv_plugin_get_num_ports (lv2.plugin); // reads dsp.ttl
    const auto plugin = lv2.uri (pluginUri);
    EXPECT_EQ (lv2.get (plugin.get(), "http://usefulinc.com/ns/doap#description"), "Additive evolving pad");

    const auto maintainerProperty = lv2.uri ("http://usefulinc.com/ns/doap#maintainer");
    const Node maintainer { lilv_world_get (lv2.world, plugin.get(), maintainerProperty.get(), nullptr) };
    ASSERT_NE (maintainer, nullptr);
    EXPECT_EQ (lv2.get (maintainer.get(), rdfType), "http://xmlns.com/foaf/0.1/Organization");
}

// Hosts show an LV2 parameter's value as a plain number in its own units, and its unit beside it.
TEST (LilvPlugin, EachParameterCarriesTheUnitOfTheNumberAHostShows)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    lilv_plugin_get_num_ports (lv2.plugin); // reads the files the manifest points to
    for (const auto& [id, defaultValue] : defaults)
    {
        SCOPED_TRACE (id);
        const auto parameter = lv2.uri (pluginUri + ":" + id);
        const auto expected = id == "attack" || id == "release" ? LV2_UNITS__s : id == "volume" ? LV2_UNITS__db
                                                                                                : LV2_UNITS__coef;
        EXPECT_EQ (lv2.get (parameter.get(), LV2_UNITS__unit), expected);
    }
}

// The instrument has no latency, so it offers hosts no latency port to show.
TEST (LilvPlugin, HasNoLatencyPort)
{
    const Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    EXPECT_FALSE (lilv_plugin_has_latency (lv2.plugin));
    const Node symbol { lilv_new_string (lv2.world, "latency") };
    EXPECT_EQ (lilv_plugin_get_port_by_symbol (lv2.plugin, symbol.get()), nullptr);
}

// The plug-in run as an LV2 host runs it: features, ports and buffers of its own.
class RunningPlugin
{
public:
    explicit RunningPlugin (const Lv2World& lv2In) : lv2 (lv2In)
    {
        const std::array options {
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        optionList = options;
        instance = lilv_plugin_instantiate (lv2.plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;

        connect ("audio_out_1", audio[0].data());
        connect ("audio_out_2", audio[1].data());
        connect ("in", input.data());
        connect ("out", output.data());
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);
        lilv_instance_activate (instance);
        lv2_atom_forge_init (&forge, &urids.feature);
    }

    ~RunningPlugin()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool loaded() const { return instance != nullptr; }

    // Runs one block with these messages on the control input; the values the plug-in sent back.
    template <typename Messages>
    std::map<std::string, float> run (Messages&& writeMessages)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (input[0]));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        writeMessages();
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = urids.map (LV2_ATOM__Chunk);
        out->atom.size = static_cast<uint32_t> (output.size() * sizeof (output[0]) - sizeof (LV2_Atom));

        lilv_instance_run (instance, blockSize);

        std::map<std::string, float> sent;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (event->body.type != urids.map (LV2_ATOM__Object) || object->body.otype != urids.map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || value->type != urids.map (LV2_ATOM__Float))
            {
                ADD_FAILURE() << "a patch:Set without a property or a float value";
                continue;
            }
            const auto uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            const auto prefix = pluginUri + ":";
            EXPECT_EQ (uri.rfind (prefix, 0), 0u) << uri;
            EXPECT_EQ (sent.count (uri.substr (prefix.size())), 0u) << "sent twice: " << uri;
            sent[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return sent;
    }

    std::map<std::string, float> run()
    {
        return run ([] {});
    }

    // patch:Get for one parameter, or for all when the id is empty; with a subject if one is given.
    void writeGet (const std::string& id, const std::string& subject = {})
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Get));
        if (! subject.empty())
        {
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__subject));
            lv2_atom_forge_urid (&forge, urids.map (subject.c_str()));
        }
        if (! id.empty())
        {
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map ((pluginUri + ":" + id).c_str()));
        }
        lv2_atom_forge_pop (&forge, &frame);
    }

    void writeSet (const std::string& id, float value)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map ((pluginUri + ":" + id).c_str()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // What a host does when the user picks a preset: lilv reads its state and restores it.
    bool loadPreset (const std::string& uri)
    {
        const auto node = lv2.uri (uri);
        lilv_world_load_resource (lv2.world, node.get());
        LilvState* state = lilv_state_new_from_world (lv2.world, &urids.feature, node.get());
        if (state == nullptr)
            return false;
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
        lilv_state_free (state);
        return true;
    }

private:
    void connect (const char* symbol, void* data)
    {
        const Node symbolNode { lilv_new_string (lv2.world, symbol) };
        const auto* port = lilv_plugin_get_port_by_symbol (lv2.plugin, symbolNode.get());
        ASSERT_NE (port, nullptr) << symbol;
        lilv_instance_connect_port (instance, lilv_port_get_index (lv2.plugin, port), data);
    }

    const Lv2World& lv2;
    UridMap urids;
    int32_t maxBlock = static_cast<int32_t> (blockSize);
    std::array<LV2_Options_Option, 2> optionList {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, optionList.data() };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::array<const LV2_Feature*, 4> features { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = nullptr;
    std::array<std::array<float, blockSize>, 2> audio {};
    // Atom buffers, 64-bit aligned as LV2 asks.
    std::vector<uint64_t> input = std::vector<uint64_t> (2048);
    std::vector<uint64_t> output = std::vector<uint64_t> (2048);
    float freeWheeling = 0.0f;
    float enabled = 1.0f;
    LV2_Atom_Forge forge {};
};

// The values told are the values set, exactly: Dark Choir's 2 s attack reads 2, not 1.9999999.
void expectValues (const std::map<std::string, float>& sent, const std::map<std::string, float>& expected)
{
    ASSERT_EQ (sent.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (sent.count (id), 1u) << id << " was not sent";
        EXPECT_EQ (sent.at (id), value) << id << " reads " << std::setprecision (9) << sent.at (id);
    }
}

TEST (LilvParameterValues, TheFirstRunTellsAllNineDefaultsAndTheNextTellsNothingNew)
{
    const Lv2World lv2;
    RunningPlugin plugin (lv2);
    ASSERT_TRUE (plugin.loaded());

    expectValues (plugin.run(), defaults);
    EXPECT_TRUE (plugin.run().empty());
}

TEST (LilvParameterValues, PatchGetIsAnsweredForOneParameterOrForAll)
{
    const Lv2World lv2;
    RunningPlugin plugin (lv2);
    ASSERT_TRUE (plugin.loaded());
    plugin.run();

    expectValues (plugin.run ([&] { plugin.writeGet (""); }), defaults);
    expectValues (plugin.run ([&] { plugin.writeGet ("volume"); }), { { "volume", -10.0f } });
    expectValues (plugin.run ([&] { plugin.writeGet ("", pluginUri); }), defaults);
    // Not about this plug-in, or not one of its parameters: nothing to tell.
    EXPECT_TRUE (plugin.run ([&] { plugin.writeGet ("", "urn:example:another"); }).empty());
    EXPECT_TRUE (plugin.run ([&] { plugin.writeGet ("no-such-parameter"); }).empty());
}

TEST (LilvParameterValues, AValueTheHostSetIsWhatPatchGetReadsBack)
{
    const Lv2World lv2;
    RunningPlugin plugin (lv2);
    ASSERT_TRUE (plugin.loaded());
    plugin.run();

    // The host's own change is not echoed back; asked for, it is there.
    EXPECT_TRUE (plugin.run ([&] { plugin.writeSet ("attack", 3.5f); }).empty());
    expectValues (plugin.run ([&] { plugin.writeGet ("attack"); }), { { "attack", 3.5f } });
}

class LilvPresetValues : public ::testing::TestWithParam<FactoryPreset>
{
};

// Loading a preset tells every value, changed by it or not.
TEST_P (LilvPresetValues, LoadingThePresetTellsAllNineOfItsValues)
{
    const Lv2World lv2;
    RunningPlugin plugin (lv2);
    ASSERT_TRUE (plugin.loaded());
    plugin.run();

    ASSERT_TRUE (plugin.loadPreset (GetParam().uri));
    expectValues (plugin.run(), GetParam().values);
    expectValues (plugin.run ([&] { plugin.writeGet (""); }), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets,
                          LilvPresetValues,
                          ::testing::ValuesIn (factoryPresets),
                          [] (const auto& info) {
                              std::string name;
                              for (const auto c : info.param.label)
                                  if (c != ' ')
                                      name += c;
                              return name;
                          });
} // namespace
