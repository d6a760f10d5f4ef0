#include "plugin/PluginEditor.h"

#include "plugin/Params.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Presets.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 400;
constexpr int repaintMs = 66;

constexpr int margin = 18;
constexpr int maxHeaderHeight = 56;
constexpr int titleWidth = 250;
constexpr int maxPresetWidth = 160;
constexpr int maxMeterWidth = 60;
constexpr int maxKeyboardHeight = 74;
constexpr int maxGridGap = 6;
constexpr int cellWidth = 86;
constexpr int cellHeight = 90;

constexpr int knobTextBoxWidth = 72;
constexpr int knobTextBoxHeight = 16;
constexpr int maxCaptionHeight = 16;

constexpr float keyWidth = 20.0f;
constexpr int lowestVisibleKey = 36;

constexpr float glowCentreY = 110.0f;
constexpr float glowEdgeY = 380.0f;
constexpr juce::uint8 glowAlpha = 0x1a;
} // namespace

namespace zel::ui
{
LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& caption)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, knobTextBoxWidth, knobTextBoxHeight);
    addAndMakeVisible (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    styleCaption();
    addAndMakeVisible (label);

    // Last: the attachment hands the slider the parameter's range and value.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
}

LabeledKnob::~LabeledKnob() = default;

void LabeledKnob::lookAndFeelChanged()
{
    styleCaption();
}

void LabeledKnob::resized()
{
    const int captionHeight = juce::jmin (getHeight(), maxCaptionHeight);
    label.setBounds (0, 0, getWidth(), captionHeight);
    slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
}

void LabeledKnob::styleCaption()
{
    const auto& theme = mutableTheme();
    label.setFont (monoFont (theme.labelFontSize, true));
    label.setColour (juce::Label::textColourId, theme.textDim);
}
} // namespace zel::ui

PadEditor::PadEditor (PadProcessor& p)
    : juce::AudioProcessorEditor (p),
      padProcessor (p),
      meter (p.outputLevel, "OUT"),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setLookAndFeel (&lookAndFeel);

    for (const auto& info : Params::table)
        cells.push_back ({ info.id, info.caption });

    for (const auto& cell : cells)
        addAndMakeVisible (controls.add (std::make_unique<zel::ui::LabeledKnob> (p.apvts, cell.paramId, cell.caption)));

    // Filled and selected silently, and only then listened to: opening the
    // window must not re-apply the current program.
    addAndMakeVisible (presetBox);
    presetBox.clear (juce::dontSendNotification);
    int itemId = 1;
    for (const auto& preset : Presets::getFactoryPresets())
        presetBox.addItem (preset.name, itemId++);
    presetBox.setSelectedId (padProcessor.getCurrentProgram() + 1, juce::dontSendNotification);
    presetBox.onChange = [this] {
        const int id = presetBox.getSelectedId();
        if (id > 0)
            padProcessor.setCurrentProgram (id - 1);
    };

    addAndMakeVisible (meter);

    keyboard.setKeyWidth (keyWidth);
    keyboard.setLowestVisibleKey (lowestVisibleKey);
    addAndMakeVisible (keyboard);

    startTimer (repaintMs);
    setSize (editorWidth, editorHeight);
}

PadEditor::~PadEditor()
{
    // No tick on a half-destroyed editor, and no child left pointing at the
    // look-and-feel member once it goes.
    stopTimer();
    setLookAndFeel (nullptr);
}

void PadEditor::paint (juce::Graphics& g)
{
    const auto& theme = zel::ui::mutableTheme();
    const float centreX = static_cast<float> (getWidth()) * 0.5f;

    g.fillAll (theme.background);
    g.setGradientFill (juce::ColourGradient (theme.secondary.withAlpha (glowAlpha),
                                             centreX,
                                             glowCentreY,
                                             theme.background.withAlpha (static_cast<juce::uint8> (0)),
                                             centreX,
                                             glowEdgeY,
                                             true));
    g.fillAll();

    g.setColour (theme.accent);
    g.setFont (zel::ui::monoFont (theme.smallFontSize + 1.0f, true));
    g.drawText ("ZEL", 20, 16, 60, 14, juce::Justification::left, true);

    g.setColour (theme.text);
    g.setFont (zel::ui::sansFont (theme.titleFontSize, true));
    g.drawText ("PAD", 20, 28, 380, 30, juce::Justification::left, true);

    g.setColour (theme.textFaint);
    g.setFont (zel::ui::sansFont (theme.smallFontSize + 1.0f, false));
    g.drawText ("Additive evolving pad", 20, 58, 380, 16, juce::Justification::left, true);
}

void PadEditor::resized()
{
    const int w = juce::jmax (0, getWidth() - 2 * margin);
    const int h = juce::jmax (0, getHeight() - 2 * margin);

    const int headerHeight = juce::jmin (h, maxHeaderHeight);
    const int rest = juce::jmax (0, w - titleWidth);

    // The preset box and the meter share the header's right end, each shrunk
    // inside its slot; the keyboard is shrunk vertically only.
    const int presetWidth = juce::jmin (maxPresetWidth, rest);
    presetBox.setBounds (margin + w - presetWidth + 4,
                         margin + 14,
                         juce::jmax (0, presetWidth - 8),
                         juce::jmax (0, headerHeight - 28));

    const int meterWidth = juce::jmin (maxMeterWidth, rest - presetWidth);
    meter.setBounds (margin + w - presetWidth - meterWidth + 4,
                     margin + 6,
                     juce::jmax (0, meterWidth - 8),
                     juce::jmax (0, headerHeight - 12));

    const int bodyHeight = h - headerHeight;
    const int keyboardHeight = juce::jmin (maxKeyboardHeight, bodyHeight);
    keyboard.setBounds (margin, margin + h - keyboardHeight + 6, w, juce::jmax (0, keyboardHeight - 12));

    const int gap = juce::jmin (maxGridGap, bodyHeight - keyboardHeight);
    const int top = margin + headerHeight + gap;
    const int columns = juce::jmax (1, w / cellWidth);
    for (int i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (margin + (i % columns) * cellWidth, top + (i / columns) * cellHeight, cellWidth, cellHeight);
}

void PadEditor::timerCallback()
{
    repaint();
}
