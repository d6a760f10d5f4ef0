#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Steinberg's .vstpreset file, as the VST3 SDK writes it for hosts: "VST3", a format version,
// the plug-in's class ID as 32 hex digits and the offset of a chunk list; the chunks' data;
// then the list ("List", a count, and per chunk a four-letter ID, an offset and a size).
// Little-endian throughout. Plain C++ and header-only, so that the plug-in and zelpad read and
// write the same files by the same rules.
namespace VstPresetFormat
{
inline constexpr std::string_view fileId = "VST3";
inline constexpr std::int32_t formatVersion = 1;
inline constexpr std::size_t idSize = 4;
inline constexpr std::size_t classIdSize = 32;
inline constexpr std::size_t headerSize = idSize + sizeof (std::int32_t) + classIdSize + sizeof (std::int64_t);
inline constexpr std::size_t chunkEntrySize = idSize + 2 * sizeof (std::int64_t);
inline constexpr std::string_view componentChunk = "Comp";
inline constexpr std::string_view controllerChunk = "Cont";
inline constexpr std::string_view chunkList = "List";

namespace detail
{
inline std::uint64_t readLittleEndian (std::string_view bytes, std::size_t at, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char> (bytes[at + i]);
    return value;
}

inline void appendLittleEndian (std::string& out, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char> ((value >> (8 * i)) & 0xff);
}

inline bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
        if (lower (a[i]) != lower (b[i]))
            return false;
    }
    return true;
}
} // namespace detail

// True when the bytes begin as a preset file does, whatever they hold after.
inline bool looksLikePresetFile (std::string_view bytes)
{
    return bytes.size() >= idSize && bytes.substr (0, idSize) == fileId;
}

// Where the component state lies in a file that `check` passed.
struct Chunk
{
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Empty when the bytes are a well-formed preset for the class `classId` (32 hex digits) with a
// component state in it, which `component` then locates; otherwise why not, in one line.
inline std::string check (std::string_view bytes, std::string_view classId, Chunk& component)
{
    using detail::readLittleEndian;
    if (bytes.size() < headerSize || ! looksLikePresetFile (bytes))
        return "it is not a VST3 preset file";

    if (static_cast<std::int32_t> (readLittleEndian (bytes, idSize, sizeof (std::int32_t))) != formatVersion)
        return "it is a VST3 preset of a format version this host does not know";

    const auto presetClass = bytes.substr (idSize + sizeof (std::int32_t), classIdSize);
    if (! detail::equalsIgnoringCase (presetClass, classId))
        return "it is a preset of another plug-in (class " + std::string (presetClass) + ", not " + std::string (classId) + ")";

    const auto listOffset = readLittleEndian (bytes, headerSize - sizeof (std::int64_t), sizeof (std::int64_t));
    const auto listFits = listOffset >= headerSize && listOffset <= bytes.size() - idSize - sizeof (std::int32_t);
    if (! listFits || bytes.substr (static_cast<std::size_t> (listOffset), idSize) != chunkList)
        return "the preset file is damaged: it has no chunk list";

    const auto list = static_cast<std::size_t> (listOffset);
    const auto count = readLittleEndian (bytes, list + idSize, sizeof (std::int32_t));
    const auto entries = bytes.size() - list - idSize - sizeof (std::int32_t);
    if (count > entries / chunkEntrySize)
        return "the preset file is damaged: its chunk list is cut short";

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto entry = list + idSize + sizeof (std::int32_t) + i * chunkEntrySize;
        const auto offset = readLittleEndian (bytes, entry + idSize, sizeof (std::int64_t));
        const auto size = readLittleEndian (bytes, entry + idSize + sizeof (std::int64_t), sizeof (std::int64_t));
        const auto fits = offset <= bytes.size() && size <= bytes.size() - offset;
        if (bytes.substr (entry, idSize) == componentChunk && fits)
        {
            component = { static_cast<std::size_t> (offset), static_cast<std::size_t> (size) };
            return {};
        }
    }
    return "the preset file holds no component state";
}

// A preset file for the class `classId` holding `componentState` and an empty controller
// state, laid out byte for byte as the VST3 SDK lays out the presets hosts save.
inline std::string write (std::string_view classId, std::string_view componentState)
{
    using detail::appendLittleEndian;
    std::string out;
    out += fileId;
    appendLittleEndian (out, static_cast<std::uint32_t> (formatVersion), sizeof (std::int32_t));
    out += classId.substr (0, classIdSize);
    out.append (classIdSize - std::min (classId.size(), classIdSize), '0');
    const auto listOffset = headerSize + componentState.size();
    appendLittleEndian (out, listOffset, sizeof (std::int64_t));
    out += componentState;

    out += chunkList;
    appendLittleEndian (out, 2, sizeof (std::int32_t));
    out += componentChunk;
    appendLittleEndian (out, headerSize, sizeof (std::int64_t));
    appendLittleEndian (out, componentState.size(), sizeof (std::int64_t));
    out += controllerChunk;
    appendLittleEndian (out, listOffset, sizeof (std::int64_t));
    appendLittleEndian (out, 0, sizeof (std::int64_t));
    return out;
}
} // namespace VstPresetFormat
