#include "tools/host/AudioFileFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <sys/stat.h>

namespace zel::host
{
namespace
{
constexpr juce::uint64 headerAllowance = 1 << 16;

struct Container
{
    const char* extension;
    int container;
    // Zero: the container stores one compressed encoding and --bits does not apply.
    int defaultBits;
    bool floatByDefault;
    int maximumBits;
};

// RF64 switches itself down to a plain RIFF header while the file stays under 4 GiB.
const Container containers[] {
    { "wav", SF_FORMAT_RF64, 32, true, 32 },
    { "flac", SF_FORMAT_FLAC, 24, false, 24 },
    { "ogg", SF_FORMAT_OGG, 0, false, 0 },
    { "aiff", SF_FORMAT_AIFF, 24, false, 32 },
    { "aif", SF_FORMAT_AIFF, 24, false, 32 },
    { "caf", SF_FORMAT_CAF, 24, false, 32 },
};

// Standard output, or a device, FIFO or socket: a stream whose name need not say its format.
bool namesStream (const juce::String& fileName)
{
    struct stat info
    {
    };
    return fileName == "-"
        || (stat (fileName.toRawUTF8(), &info) == 0 && (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode)));
}

int pcmEncoding (int bits)
{
    return bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24
                                                      : SF_FORMAT_PCM_32;
}
} // namespace

juce::String supportedAudioExtensions()
{
    juce::StringArray names;
    for (const auto& container : containers)
        names.add ("." + juce::String (container.extension));
    return names.joinIntoString (", ");
}

juce::Result chooseAudioFileFormat (const juce::String& fileName, std::optional<int> bits, AudioFileFormat& format)
{
    const auto name = juce::File::createFileWithoutCheckingPath (fileName).getFileName();
    auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", false, false).toLowerCase() : juce::String();
    const auto known = std::any_of (std::begin (containers), std::end (containers), [&] (const Container& container) { return extension == container.extension; });
    if (! known && namesStream (fileName))
        extension = "wav";

    const auto* found = std::find_if (std::begin (containers), std::end (containers),
                                      [&] (const Container& container) { return extension == container.extension; });
    if (found == std::end (containers))
        return juce::Result::fail ("cannot tell the audio format of '" + fileName + "': the name must end in one of " + supportedAudioExtensions());

    if (bits.has_value() && found->defaultBits == 0)
        return juce::Result::fail ("--bits does not apply to ." + extension + " files, which are always compressed");
    if (bits.has_value() && *bits > found->maximumBits)
        return juce::Result::fail ("." + extension + " files hold at most " + juce::String (found->maximumBits) + "-bit samples");

    const auto useFloat = ! bits.has_value() && found->floatByDefault;
    const auto sampleBits = bits.value_or (found->defaultBits);

    if (found->defaultBits == 0)
    {
        format.sndfileFormat = found->container | SF_FORMAT_VORBIS;
        format.bytesPerSample = 2; // Vorbis stays well below 16-bit PCM
        format.description = "Ogg Vorbis";
    }
    else
    {
        format.sndfileFormat = found->container | (useFloat ? SF_FORMAT_FLOAT : pcmEncoding (sampleBits));
        format.bytesPerSample = sampleBits / 8;
        format.clipsAtFullScale = ! useFloat;
        format.description = juce::String (sampleBits) + "-bit " + (useFloat ? "float" : "integer") + " " + extension.toUpperCase();
    }
    return juce::Result::ok();
}

juce::uint64 estimateFileSize (const AudioFileFormat& format, juce::int64 numSamples, int numChannels)
{
    return static_cast<juce::uint64> (numSamples) * static_cast<juce::uint64> (numChannels) * static_cast<juce::uint64> (format.bytesPerSample)
        + headerAllowance;
}
} // namespace zel::host
