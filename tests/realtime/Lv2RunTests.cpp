/*
 * Loads the built LV2 binary with dlopen and instantiates it with a URID map, a maxBlockLength
 * option and boundedBlockLength. It then connects every port and drives run() through a series of
 * watched blocks. The run lambda forges each block's input atom sequence, marks the output port's
 * capacity, watches only run(), and counts the patch:Set objects that come out. Every block must
 * allocate nothing. The number of values sent must match each case: all nine after instantiation,
 * after a patch:Get without a property, and after a state restore. Where locks can be counted, a
 * block with messages must lock as often as the same block without them.
 */
#include "tests/realtime/AudioThreadWatch.h"

#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <dlfcn.h>

// The built LV2 bundle's run() as a host calls it on its audio thread: with notes, values set by
// the host, patch:Get to answer and every value to tell after a state restore, it allocates
// nothing, and answering takes no lock a plain block does not.
namespace
{
// Used both as the length of every run() call and as the announced maxBlockLength.
constexpr uint32_t blockSize = 512;
const std::string pluginUri = "urn:zelaudio:zelpad";

// The ports in the order JUCE's LV2 wrapper numbers them for a synth with a stereo output and no latency.
enum Port : uint32_t
{
    audioLeft,
    audioRight,
    controlIn,
    controlOut,
    freeWheeling,
    enabled
};

class UridMap
{
public:
    // Ids are numbered from 1 in order of first sight, leaving 0 unused. emplace does not
    // overwrite an existing entry, so a URI mapped again keeps its id: the first URI gets 1, the
    // second 2, and the first again gets 1.
    LV2_URID map (const char* uri)
    {
        return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
    }

    // The handle is this object, so the feature stays usable only while this UridMap lives at this
    // address.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
};

// A state holding only the key a factory preset stores, as lilv hands it to the plug-in.
struct ProgramState
{
    LV2_URID key;
    LV2_URID type;
    int32_t program;

    // Answers only for the program key and returns nullptr for any other key. The program is
    // handed over as a plain, portable int32.
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto* self = static_cast<const ProgramState*> (handle);
        if (key != self->key)
            return nullptr;
        *size = sizeof (int32_t);
        *type = self->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return &self->program;
    }
};

class Lv2Library
{
public:
    // ZELPAD_TEST_LV2_BINARY is the binary's path. RTLD_NOW resolves every symbol at load, so a
    // missing symbol fails here and not later.
    Lv2Library() : handle (dlopen (ZELPAD_TEST_LV2_BINARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~Lv2Library()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    const LV2_Descriptor* descriptor() const
    {
        if (handle == nullptr)
            return nullptr;
        // Only descriptor 0 is used. A missing library or a missing lv2_descriptor yields nullptr,
        // and the assertion then prints dlerror().
        const auto function = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor"));
        return function != nullptr ? function (0) : nullptr;
    }

private:
    void* handle;
};
} // namespace

TEST (AudioThread, Lv2RunAnswersAHostsPatchMessagesWithoutAllocatingOrNewLocks)
{
    const Lv2Library library;
    const auto* descriptor = library.descriptor();
    ASSERT_NE (descriptor, nullptr) << dlerror();

    UridMap urids;
    int32_t maxBlock = blockSize;
    // The list ends with a zeroed entry, which LV2 options treat as its end.
    std::array options { LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                                              urids.map (LV2_ATOM__Int), &maxBlock },
                         LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // LV2 feature lists are null-terminated, hence the fourth slot.
    const std::array<const LV2_Feature*, 4> features { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    const std::string binary = ZELPAD_TEST_LV2_BINARY;
    // The bundle path is the binary's directory with its trailing slash: "/a/zelpad.lv2/zelpad.so"
    // gives "/a/zelpad.lv2/".
    auto* instance = descriptor->instantiate (descriptor, 48000.0, binary.substr (0, binary.rfind ('/') + 1).c_str(), features.data());
    ASSERT_NE (instance, nullptr);
    const auto* stateInterface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    ASSERT_NE (stateInterface, nullptr);

    std::array<std::array<float, blockSize>, 2> audio {};
    // 4096 uint64_t values give 32768 bytes per atom port, 8-byte aligned as atoms need.
    std::vector<uint64_t> input (4096), output (4096);
    float freeWheelingValue = 0.0f, enabledValue = 1.0f;
    descriptor->connect_port (instance, audioLeft, audio[0].data());
    descriptor->connect_port (instance, audioRight, audio[1].data());
    descriptor->connect_port (instance, controlIn, input.data());
    descriptor->connect_port (instance, controlOut, output.data());
    descriptor->connect_port (instance, freeWheeling, &freeWheelingValue);
    descriptor->connect_port (instance, enabled, &enabledValue);
    descriptor->activate (instance);

    // Every URID mapped up front: a host's map may allocate, never on the watched thread.
    const auto sequenceType = urids.map (LV2_ATOM__Chunk);
    // These values are only compared against what run() writes, so mapping them here keeps the
    // URID map from being called during a watch.
    const auto objectType = urids.map (LV2_ATOM__Object);
    const auto midiEvent = urids.map (LV2_MIDI__MidiEvent);
    const auto patchGet = urids.map (LV2_PATCH__Get);
    const auto patchSet = urids.map (LV2_PATCH__Set);
    const auto patchProperty = urids.map (LV2_PATCH__property);
    const auto patchValue = urids.map (LV2_PATCH__value);
    const auto volume = urids.map ((pluginUri + ":volume").c_str());
    const auto attack = urids.map ((pluginUri + ":attack").c_str());
    ProgramState darkChoir { urids.map ((pluginUri + ":Program").c_str()), urids.map (LV2_ATOM__Int), 1 };
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.feature);

    // Writes a patch:Get at frame 0. A property of 0 writes no patch:property, which asks for
    // every value.
    const auto writeGet = [&] (LV2_URID property) {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, patchGet);
        if (property != 0)
        {
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, property);
        }
        lv2_atom_forge_pop (&forge, &frame);
    };
    // Writes a patch:Set with a float patch:value at frame 1.
    const auto writeSet = [&] (LV2_URID property, float value) {
        lv2_atom_forge_frame_time (&forge, 1);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    };
    // Writes a three-byte MIDI event with velocity 100 at the given frame.
    const auto writeNote = [&] (uint8_t status, uint8_t note, int64_t frame) {
        const uint8_t bytes[] { status, note, 100 };
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, sizeof (bytes), midiEvent);
        lv2_atom_forge_write (&forge, bytes, sizeof (bytes));
    };

    struct Block
    {
        size_t allocations, locks, valuesSent;
    };
    // One watched run with these messages; what it allocated and locked, and how many values it sent.
    const auto run = [&] (auto&& writeMessages) {
        // The forge restarts at the front of the input buffer on every run, so earlier blocks'
        // messages are never sent again.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (input[0]));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        writeMessages();
        lv2_atom_forge_pop (&forge, &sequence);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        // The output port is handed over as a Chunk whose size is the room left after the atom
        // header. That is how the plug-in learns how much it may write.
        out->atom.type = sequenceType;
        out->atom.size = static_cast<uint32_t> (output.size() * sizeof (output[0]) - sizeof (LV2_Atom));

        // Only run() is watched. Forging the input and counting the output happen outside the
        // watch.
        AudioThreadWatch::begin();
        descriptor->run (instance, blockSize);
        AudioThreadWatch::end();

        size_t sent = 0;
        // Only patch:Set objects are counted; any other output event is ignored.
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        if (event->body.type == objectType && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == patchSet)
            ++sent;
        return Block { AudioThreadWatch::allocations(), AudioThreadWatch::locks(), sent };
    };

    // An empty first block still has to report all nine values.
    const auto first = run ([] {});
    EXPECT_EQ (first.allocations, 0u);
    EXPECT_EQ (first.valuesSent, 9u) << "every value, after instantiation";

    const auto notesOn = run ([&] {
        writeGet (0);
        // Twelve note-ons, notes 48 to 59, each at the frame equal to its note number.
        for (uint8_t note = 48; note < 60; ++note)
            writeNote (0x90, note, note);
    });
    EXPECT_EQ (notesOn.allocations, 0u);
    EXPECT_EQ (notesOn.valuesSent, 9u);

    // While the notes sound, each block with messages beside the same block without: how many locks
    // a block takes depends on what plays, not on the answers.
    const std::vector<std::tuple<const char*, std::function<void()>, size_t>> cases {
        { "all values asked for", [&] { writeGet (0); }, 9 },
        { "one value asked for", [&] { writeGet (attack); }, 1 },
        { "two values asked for",
          [&] {
              writeGet (volume);
              writeGet (attack);
          },
          2 },
        { "nothing to answer", [] {}, 0 },
    };
    for (const auto& [what, messages, sent] : cases)
    {
        SCOPED_TRACE (what);
        // Each case first runs an empty block with the same notes sounding, so any difference in
        // locks comes from answering the messages.
        const auto without = run ([] {});
        const auto with = run (messages);
        EXPECT_EQ (with.allocations, 0u);
        EXPECT_EQ (with.valuesSent, sent);
        if (AudioThreadWatch::canCountLocks())
        {
            EXPECT_EQ (with.locks, without.locks);
        }
    }

    // A value the host sets reaches the parameter through JUCE's listeners, which lock; it is not
    // echoed back, and allocates nothing.
    const auto set = run ([&] { writeSet (volume, -20.0f); });
    // The set must not be echoed back, so no patch:Set is expected in the output.
    EXPECT_EQ (set.allocations, 0u);
    EXPECT_EQ (set.valuesSent, 0u);

    // A preset restored on another thread: the next run tells all nine values.
    const auto beforeRestore = run ([] {});
    // The restore is called on the test thread, outside any watch, with no flags.
    ASSERT_EQ (stateInterface->restore (instance, ProgramState::retrieve, &darkChoir, 0, features.data()), LV2_STATE_SUCCESS);
    const auto restored = run ([] {});
    EXPECT_EQ (restored.allocations, 0u);
    EXPECT_EQ (restored.valuesSent, 9u);
    if (AudioThreadWatch::canCountLocks())
    {
        // Compared against the empty block just before the restore, so telling the nine values
        // costs no extra lock.
        EXPECT_EQ (restored.locks, beforeRestore.locks);
    }

    const auto notesOff = run ([&] {
        // The same notes, released at frame 100.
        writeGet (0);
        for (uint8_t note = 48; note < 60; ++note)
            writeNote (0x80, note, 100);
    });
    EXPECT_EQ (notesOff.allocations, 0u);
    EXPECT_EQ (notesOff.valuesSent, 9u);

    descriptor->deactivate (instance);
    descriptor->cleanup (instance);
}
