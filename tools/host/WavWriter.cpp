/*
 * Writes 32-bit float WAV audio into a hidden temporary file beside the target and swaps it in
 * only when commit succeeds. open must come first; write may then be called any number of times
 * and latches the first failure in writeFailed; commit flushes, destroys the writer so JUCE
 * completes the header, and only then replaces the target.
 */
#include "tools/host/WavWriter.h"

#include "tools/host/OutputFile.h"

namespace zel::host
{
namespace
{
constexpr int floatBits = 32; // JUCE writes 32-bit WAV data as IEEE floats
} // namespace

juce::Result WavWriter::open (const juce::File& targetFile, double sampleRate, int numChannels)
{
    // The target is checked before anything is created beside it.
    if (const auto writable = checkWritable (targetFile); writable.failed())
        return writable;

    target = targetFile;
    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);

    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (! stream->openedOk())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat format;
    writer.reset (format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), floatBits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write a " + juce::String (numChannels) + "-channel WAV file at " + juce::String (sampleRate) + " Hz");

    // Until here the unique_ptr owns the stream, so when createWriterFor fails the stream is
    // deleted on return.
    stream.release(); // the writer owns it now
    return juce::Result::ok();
}

bool WavWriter::write (const juce::AudioBuffer<float>& block)
{
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        writeFailed = true;
    return ! writeFailed;
}

juce::Result WavWriter::commit()
{
    if (writer == nullptr)
        return juce::Result::fail ("no WAV file is open");

    const auto flushed = writer->flush();
    writer.reset(); // finishes the header and closes the file

    if (writeFailed || ! flushed)
        return juce::Result::fail ("cannot write " + target.getFullPathName() + " (disk full?)");
    if (! temporary->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}
} // namespace zel::host
