#pragma once

#include "tools/host/NoteEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zel::host
{
// Opens the plug-in's own editor in a window on the X display, plays the held notes (if
// any) through the instance block by block while the message loop runs, so that timers,
// meters and repaints happen as in a live host, then grabs the editor's pixels at the size
// it reports. The scale is the host's, as told to the editor (VST3 content scale, LV2 UI
// scale factor). Needs an X display, of any size: the window's pixels are kept off the screen.
juce::Result captureEditor (juce::AudioPluginInstance& instance,
                            float scale,
                            const std::vector<NoteEvent>& heldNotes,
                            double sampleRate,
                            int blockSize,
                            juce::Image& image);
} // namespace zel::host
