#pragma once

namespace zel::standalone
{
// ALSA and JACK print messages of their own on standard error while JUCE looks for audio and
// MIDI devices: that no JACK server runs, that ALSA has no MIDI sequencer. The app says what
// matters itself (the notice while no device is open), so they are silenced unless the user asks
// for them (--verbose). Call before the app opens any device.
void silenceAudioLibraries();
} // namespace zel::standalone
