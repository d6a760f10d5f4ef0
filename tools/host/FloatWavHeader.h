#pragma once

namespace zel::host
{
// libsndfile writes a float WAV's format chunk as WAVE_FORMAT_EXTENSIBLE, and sox warns about
// every such float file ("missing extended part of fmt chunk"). For mono and stereo the
// extensible form says nothing more than the plain IEEE float chunk, so when the file starts
// with the padding chunk that RF64's switch to plain RIFF leaves (JUNK), this rewrites the
// format chunk in its plain 18-byte form and gives the bytes it frees to the padding: the
// audio data stays where it is. Leaves any other layout alone. `fd` must be open for reading
// and writing; returns whether it changed the header.
bool usePlainFloatFormatChunk (int fd);
} // namespace zel::host
