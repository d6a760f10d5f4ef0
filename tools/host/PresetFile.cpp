#include "tools/host/PresetFile.h"

#include <cstring>

namespace zel::host
{
namespace
{
constexpr char headerId[] = "VST3";
constexpr size_t idSize = 4;
constexpr size_t classIdSize = 32;
constexpr size_t headerSize = idSize + sizeof (juce::int32) + classIdSize + sizeof (juce::int64);
constexpr size_t chunkEntrySize = idSize + 2 * sizeof (juce::int64);
constexpr juce::int32 formatVersion = 1;

const char* at (const juce::MemoryBlock& bytes, size_t offset)
{
    return static_cast<const char*> (bytes.getData()) + offset;
}

bool hasChunk (const juce::MemoryBlock& bytes, size_t listOffset, juce::uint32 count, const char* id)
{
    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto entry = listOffset + idSize + sizeof (juce::int32) + static_cast<size_t> (i) * chunkEntrySize;
        const auto offset = juce::ByteOrder::littleEndianInt64 (at (bytes, entry + idSize));
        const auto size = juce::ByteOrder::littleEndianInt64 (at (bytes, entry + idSize + sizeof (juce::int64)));
        const auto fits = offset <= bytes.getSize() && size <= bytes.getSize() - offset;
        if (std::memcmp (at (bytes, entry), id, idSize) == 0 && fits)
            return true;
    }
    return false;
}

class PresetAccess : public juce::ExtensionsVisitor
{
public:
    explicit PresetAccess (std::function<void (const VST3Client&)> useIn) : use (std::move (useIn)) {}
    void visitVST3Client (const VST3Client& client) override { use (client); }

private:
    std::function<void (const VST3Client&)> use;
};
} // namespace

bool looksLikePresetFile (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= idSize && std::memcmp (bytes.getData(), headerId, idSize) == 0;
}

juce::Result checkPresetFile (const juce::MemoryBlock& bytes, const juce::String& classId)
{
    if (bytes.getSize() < headerSize || ! looksLikePresetFile (bytes))
        return juce::Result::fail ("it is not a VST3 preset file");

    if (static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (at (bytes, idSize))) != formatVersion)
        return juce::Result::fail ("it is a VST3 preset of a format version this host does not know");

    const auto presetClass = juce::String (at (bytes, idSize + sizeof (juce::int32)), classIdSize);
    if (presetClass.compareIgnoreCase (classId) != 0)
        return juce::Result::fail ("it is a preset of another plug-in (class " + presetClass + ", not " + classId + ")");

    const auto listOffset = juce::ByteOrder::littleEndianInt64 (at (bytes, headerSize - sizeof (juce::int64)));
    const auto listFits = listOffset >= headerSize && listOffset <= bytes.getSize() - idSize - sizeof (juce::int32);
    if (! listFits || std::memcmp (at (bytes, static_cast<size_t> (listOffset)), "List", idSize) != 0)
        return juce::Result::fail ("the preset file is damaged: it has no chunk list");

    const auto count = juce::ByteOrder::littleEndianInt (at (bytes, static_cast<size_t> (listOffset) + idSize));
    const auto entries = bytes.getSize() - static_cast<size_t> (listOffset) - idSize - sizeof (juce::int32);
    if (count > entries / chunkEntrySize)
        return juce::Result::fail ("the preset file is damaged: its chunk list is cut short");

    if (! hasChunk (bytes, static_cast<size_t> (listOffset), count, "Comp"))
        return juce::Result::fail ("the preset file holds no component state");

    return juce::Result::ok();
}

juce::MemoryBlock getPresetFile (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock preset;
    PresetAccess access ([&] (const auto& client) { preset = client.getPreset(); });
    instance.getExtensions (access);
    return preset;
}

juce::Result setPresetFile (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    auto loaded = false;
    PresetAccess access ([&] (const auto& client) { loaded = client.setPreset (bytes); });
    instance.getExtensions (access);
    return loaded ? juce::Result::ok() : juce::Result::fail ("the plug-in did not accept the preset");
}
} // namespace zel::host
