/*
 * Rewrites the extensible format chunk in place as the plain IEEE float one, but only when the
 * file's first bytes match the expected float WAV layout exactly. It reads the fixed-size header
 * with pread and checks every field it relies on. It then builds the replacement in a zeroed
 * buffer of the same length and writes it back with pwrite at offset 0, which leaves the file's
 * position unchanged.
 */
#include "tools/host/FloatWavHeader.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <unistd.h>

namespace zel::host
{
namespace
{
constexpr int junkOffset = 12;
constexpr juce::uint32 junkSize = 24;
// JUNK starts at 12 and its 24 bytes end at 44, where fmt begins. The sub-format tag sits 24 bytes
// into fmt's data, at 76, and the whole header runs to 92.
constexpr int fmtOffset = junkOffset + 8 + static_cast<int> (junkSize);
constexpr juce::uint32 extensibleSize = 40;
constexpr juce::uint32 plainSize = 18;
constexpr juce::uint16 extensibleTag = 0xfffe;
constexpr juce::uint16 ieeeFloatTag = 3;
constexpr int commonFieldsSize = 14; // channels, rate, bytes per second, block align, bits
constexpr int subFormatOffset = fmtOffset + 8 + 24;
constexpr int headerLength = fmtOffset + 8 + static_cast<int> (extensibleSize);

void putLittleEndian32 (unsigned char* destination, juce::uint32 value)
{
    const auto swapped = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (destination, &swapped, sizeof (swapped));
}

void putLittleEndian16 (unsigned char* destination, juce::uint16 value)
{
    const auto swapped = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (destination, &swapped, sizeof (swapped));
}
} // namespace

bool usePlainFloatFormatChunk (int fd)
{
    unsigned char header[headerLength];
    if (pread (fd, header, sizeof (header), 0) != static_cast<ssize_t> (sizeof (header)))
        return false;

    const auto channels = juce::ByteOrder::littleEndianShort (header + fmtOffset + 10);
    const auto matches = std::memcmp (header, "RIFF", 4) == 0 && std::memcmp (header + 8, "WAVE", 4) == 0
        && std::memcmp (header + junkOffset, "JUNK", 4) == 0
        && juce::ByteOrder::littleEndianInt (header + junkOffset + 4) == junkSize
        && std::memcmp (header + fmtOffset, "fmt ", 4) == 0
        && juce::ByteOrder::littleEndianInt (header + fmtOffset + 4) == extensibleSize
        && juce::ByteOrder::littleEndianShort (header + fmtOffset + 8) == extensibleTag
        && juce::ByteOrder::littleEndianShort (header + subFormatOffset) == ieeeFloatTag && channels <= 2;
    if (! matches)
        return false;

    unsigned char patched[headerLength] {};
    std::memcpy (patched, header, junkOffset);
    // JUNK grows by the 22 bytes the plain chunk saves (24 + 40 - 18 = 46). fmt therefore starts
    // at 66 and, with 8 + 18 bytes, still ends at 92.
    constexpr auto longerJunk = junkSize + extensibleSize - plainSize;
    std::memcpy (patched + junkOffset, "JUNK", 4);
    putLittleEndian32 (patched + junkOffset + 4, longerJunk);

    auto* fmt = patched + junkOffset + 8 + longerJunk;
    std::memcpy (fmt, "fmt ", 4);
    putLittleEndian32 (fmt + 4, plainSize);
    putLittleEndian16 (fmt + 8, ieeeFloatTag);
    std::memcpy (fmt + 10, header + fmtOffset + 10, commonFieldsSize); // the extension size after them stays zero

    return pwrite (fd, patched, sizeof (patched), 0) == static_cast<ssize_t> (sizeof (patched));
}
} // namespace zel::host
