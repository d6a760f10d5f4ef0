/*
 * Writes rendered blocks to an output target in one of two ways. If the target is standard output
 * and standardOutputIsAStream is true, a WavStream writes WAV straight to descriptor 1; otherwise
 * output opens the target and libsndfile writes through its descriptor. Calls go open, then write
 * once per block, then commit. The first write failure is kept in writeError: later writes return
 * false, and commit reports that failure. For float WAV, the header is reworked after sf_close and
 * before output.commit.
 */
#include "tools/host/AudioFileWriter.h"

#include "tools/host/FloatWavHeader.h"
#include "tools/host/StandardStreams.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zel::host
{
// Closes libsndfile's handle if commit never ran; commit sets it to null, so it is never closed
// twice.
AudioFileWriter::~AudioFileWriter()
{
    if (file != nullptr)
        sf_close (file);
}

juce::Result AudioFileWriter::open (const OutputTarget& target, const AudioFileFormat& format, int sampleRate, int numChannels, std::optional<juce::int64> numFrames)
{
    given = target.given;
    if (target.isStandardOutput && standardOutputIsAStream())
    {
        const auto subtype = format.sndfileFormat & SF_FORMAT_SUBMASK;
        // PCM_16 gives 16 and PCM_24 gives 24; float and every other subtype give 32, and the
        // float flag is passed separately.
        const int bits = subtype == SF_FORMAT_PCM_16 ? 16 : subtype == SF_FORMAT_PCM_24 ? 24
                                                                                        : 32;
        stream.emplace (STDOUT_FILENO, WavStream::Layout { sampleRate, numChannels, bits, subtype == SF_FORMAT_FLOAT });
        // errno is read at once, before another call can change it.
        if (! stream->start (numFrames))
            return juce::Result::fail ("cannot write standard output: " + juce::String (std::strerror (errno)));
        return juce::Result::ok();
    }

    if (const auto opened = output.open (target); opened.failed())
        return opened;

    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = numChannels;
    info.format = format.sndfileFormat;
    // Refuses a combination libsndfile cannot write (rate, channels, encoding) before sf_open_fd.
    if (! sf_format_check (&info))
        return juce::Result::fail ("cannot write " + given + " as " + format.description + " with " + juce::String (numChannels) + " "
                                   + (numChannels == 1 ? "channel" : "channels") + " at " + juce::String (sampleRate) + " Hz");

    // SF_FALSE leaves the descriptor open after sf_close; output keeps ownership and commits it
    // later.
    file = sf_open_fd (output.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr)
        return juce::Result::fail ("cannot write " + given + ": " + sf_strerror (nullptr));

    // Recorded now because commit needs it after the handle is gone.
    floatWav = (format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && (format.sndfileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    if ((format.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command (file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Integer samples clip at full scale instead of wrapping round.
    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return juce::Result::ok();
}

bool AudioFileWriter::write (const juce::AudioBuffer<float>& block)
{
    if (stream.has_value())
    {
        if (writeError.isEmpty() && ! stream->write (block))
            writeError = std::strerror (errno);
        return writeError.isEmpty();
    }
    if (file == nullptr || writeError.isNotEmpty())
        return false;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    // Frame i of channel c goes to i * numChannels + c: in stereo, sample 3 of the right channel
    // lands at 7. The vector is reused from block to block.
    interleaved.resize (static_cast<size_t> (numChannels * numSamples));
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = block.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t> (i * numChannels + channel)] = samples[i];
    }

    // sf_writef_float counts frames, not samples.
    if (sf_writef_float (file, interleaved.data(), numSamples) != numSamples)
        writeError = sf_strerror (file);
    return writeError.isEmpty();
}

juce::Result AudioFileWriter::commit()
{
    if (stream.has_value())
        return writeError.isEmpty() ? juce::Result::ok() : juce::Result::fail ("cannot write " + given + ": " + writeError);
    if (file == nullptr)
        return juce::Result::fail ("cannot write " + given + ": it was never opened");

    const auto closed = sf_close (file);
    // Cleared at once so the destructor cannot close the handle again.
    file = nullptr;
    // A write error is reported in preference to a close error.
    if (writeError.isNotEmpty() || closed != 0)
        return juce::Result::fail ("cannot write " + given + ": " + (writeError.isNotEmpty() ? writeError : juce::String (sf_error_number (closed))));

    // Runs only after sf_close, so libsndfile no longer touches the header.
    if (floatWav)
        usePlainFloatFormatChunk (output.descriptor());

    return output.commit();
}
} // namespace zel::host
