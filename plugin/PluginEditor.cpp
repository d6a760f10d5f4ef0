#include "plugin/PluginEditor.h"

#include "plugin/PluginProcessor.h"

PadEditor::PadEditor (PadProcessor& p) : juce::GenericAudioProcessorEditor (p) {}
