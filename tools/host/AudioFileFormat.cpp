/*
 * Turns an output file name into a libsndfile format in two steps, then sizes the file.
 * chooseAudioContainer matches the name's lowercased last extension against the containers table,
 * and gives names that are streams the table's first entry, WAV. chooseAudioFileFormat checks an
 * optional bit depth against that entry and fills in the format code, sample width, clipping and
 * description. estimateFileSize uses the width. Both choosers leave their out-parameter untouched
 * when they fail.
 */
#include "tools/host/AudioFileFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <sys/stat.h>

namespace zel::host
{
namespace
{
// 65536 bytes added to every estimate for headers and metadata.
constexpr juce::uint64 headerAllowance = 1 << 16;

// RF64 switches itself down to a plain RIFF header while the file stays under 4 GiB.
const AudioContainer containers[] {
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
    // Zero-initialised; read only when stat succeeds.
    struct stat info
    {
    };
    // "-" needs no stat; a path that does not exist yet fails stat and is not a stream, so a new
    // file without a known extension is refused.
    return fileName == "-"
        || (stat (fileName.toRawUTF8(), &info) == 0 && (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode)));
}

// 16 and 24 get their own PCM codes; every other depth gets 32-bit PCM.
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

juce::Result chooseAudioContainer (const juce::String& fileName, AudioContainer& container)
{
    const auto name = juce::File::createFileWithoutCheckingPath (fileName).getFileName();
    // Only the file-name part is used, so a dot in a directory does not count: "take.WAV" gives
    // "wav", "mix.tar.flac" gives "flac", and a name with no dot gives an empty extension, which
    // matches no entry.
    const auto extension = name.containsChar ('.') ? name.fromLastOccurrenceOf (".", false, false).toLowerCase() : juce::String();
    const auto* found = std::find_if (std::begin (containers), std::end (containers), [&] (const AudioContainer& known) { return extension == known.extension; });
    // The extension wins over the stream check, so a FIFO named out.flac gets FLAC.
    if (found != std::end (containers))
        container = *found;
    else if (namesStream (fileName))
        container = containers[0];
    else
        return juce::Result::fail ("cannot tell the audio format of '" + fileName + "': the name must end in one of " + supportedAudioExtensions());
    return juce::Result::ok();
}

juce::Result chooseAudioFileFormat (const AudioContainer& container, std::optional<int> bits, AudioFileFormat& format)
{
    const juce::String extension (container.extension);
    if (bits.has_value() && container.defaultBits == 0)
        return juce::Result::fail ("--bits does not apply to ." + extension + " files, which are always compressed");
    // For example FLAC with 32 bits fails, since its maximum is 24; WAV takes up to 32.
    if (bits.has_value() && *bits > container.maximumBits)
        return juce::Result::fail ("." + extension + " files hold at most " + juce::String (container.maximumBits) + "-bit samples");

    // Float only without --bits: ".wav" alone gives 32-bit float, ".wav" with 24 bits gives 24-bit
    // integer, and ".aiff" alone gives 24-bit integer.
    const auto useFloat = ! bits.has_value() && container.floatByDefault;
    const auto sampleBits = bits.value_or (container.defaultBits);

    if (container.defaultBits == 0)
    {
        format.sndfileFormat = container.sndfileContainer | SF_FORMAT_VORBIS;
        format.bytesPerSample = 2; // Vorbis stays well below 16-bit PCM
        format.clipping = Clipping::whenDecoded;
        format.description = "Ogg Vorbis";
    }
    else
    {
        format.sndfileFormat = container.sndfileContainer | (useFloat ? SF_FORMAT_FLOAT : pcmEncoding (sampleBits));
        // 24 bits gives 3 bytes.
        format.bytesPerSample = sampleBits / 8;
        format.clipping = useFloat ? Clipping::never : Clipping::inTheFile;
        // For example "32-bit float WAV" or "24-bit integer FLAC".
        format.description = juce::String (sampleBits) + "-bit " + (useFloat ? "float" : "integer") + " " + extension.toUpperCase();
    }
    return juce::Result::ok();
}

// Every factor is widened before multiplying. One minute at 48 kHz, stereo float: 2880000 x 2 x 4
// = 23040000, plus 65536 = 23105536 bytes.
juce::uint64 estimateFileSize (const AudioFileFormat& format, juce::int64 numSamples, int numChannels)
{
    return static_cast<juce::uint64> (numSamples) * static_cast<juce::uint64> (numChannels) * static_cast<juce::uint64> (format.bytesPerSample)
        + headerAllowance;
}
} // namespace zel::host
