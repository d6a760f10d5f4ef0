#include "tools/host/WavStream.h"

#include "tools/host/WriteAll.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zel::host
{
namespace
{
constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatIeeeFloat = 3;
// The data size that sox writes when it does not know the length, and reads as "to the end".
constexpr std::uint64_t unknownDataSize = 0x7ffff000;

void put (std::vector<char>& out, const char* text) { out.insert (out.end(), text, text + 4); }

template <typename Integer>
void putLittleEndian (std::vector<char>& out, Integer value, int numBytes = sizeof (Integer))
{
    for (int i = 0; i < numBytes; ++i)
        out.push_back (static_cast<char> ((static_cast<std::uint64_t> (value) >> (8 * i)) & 0xff));
}

// As libsndfile converts for a file: scaled by the largest positive value, rounded to nearest,
// clipped at full scale.
std::int64_t toInteger (float sample, int bits)
{
    const auto largest = static_cast<double> ((std::int64_t { 1 } << (bits - 1)) - 1);
    const auto scaled = std::nearbyint (static_cast<double> (sample) * largest);
    return static_cast<std::int64_t> (std::clamp (scaled, -largest - 1.0, largest));
}
} // namespace

WavStream::WavStream (int descriptor, Layout layoutToWrite) : fd (descriptor), layout (layoutToWrite) {}

bool WavStream::start (std::optional<juce::int64> numFrames)
{
    const auto bytesPerFrame = static_cast<std::uint64_t> (layout.numChannels * layout.bitsPerSample / 8);
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint64_t headerAfterRiffSize = 4 + 8 + 18 + 8;
    const auto knownSize = numFrames.has_value() ? static_cast<std::uint64_t> (*numFrames) * bytesPerFrame : largest;
    // A length not known beforehand, or past what 32-bit sizes hold, gets the data size sox
    // itself writes into a pipe. The largest sizes a WAV can state make sox warn at the end of
    // every shorter stream ("Premature EOF").
    const auto dataSize = knownSize <= largest - headerAfterRiffSize ? knownSize : unknownDataSize;

    std::vector<char> header;
    put (header, "RIFF");
    putLittleEndian<std::uint32_t> (header, static_cast<std::uint32_t> (headerAfterRiffSize + dataSize));
    put (header, "WAVE");
    put (header, "fmt ");
    putLittleEndian<std::uint32_t> (header, 18);
    putLittleEndian<std::uint16_t> (header, layout.isFloat ? formatIeeeFloat : formatPcm);
    putLittleEndian<std::uint16_t> (header, static_cast<std::uint16_t> (layout.numChannels));
    putLittleEndian<std::uint32_t> (header, static_cast<std::uint32_t> (layout.sampleRate));
    putLittleEndian<std::uint32_t> (header, static_cast<std::uint32_t> (static_cast<std::uint64_t> (layout.sampleRate) * bytesPerFrame));
    putLittleEndian<std::uint16_t> (header, static_cast<std::uint16_t> (bytesPerFrame));
    putLittleEndian<std::uint16_t> (header, static_cast<std::uint16_t> (layout.bitsPerSample));
    putLittleEndian<std::uint16_t> (header, 0);
    put (header, "data");
    putLittleEndian<std::uint32_t> (header, static_cast<std::uint32_t> (dataSize));
    return writeAll (fd, header.data(), header.size());
}

bool WavStream::write (const juce::AudioBuffer<float>& block)
{
    const int bytesPerSample = layout.bitsPerSample / 8;
    bytes.clear();
    bytes.reserve (static_cast<size_t> (block.getNumSamples() * layout.numChannels * bytesPerSample));
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int channel = 0; channel < layout.numChannels; ++channel)
        {
            const float sample = block.getSample (channel, i);
            if (layout.isFloat)
            {
                std::uint32_t bits = 0;
                std::memcpy (&bits, &sample, sizeof (bits));
                putLittleEndian (bytes, bits);
            }
            else
            {
                putLittleEndian (bytes, toInteger (sample, layout.bitsPerSample), bytesPerSample);
            }
        }
    return writeAll (fd, bytes.data(), bytes.size());
}
} // namespace zel::host
