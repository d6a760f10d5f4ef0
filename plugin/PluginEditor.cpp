#include "plugin/PluginEditor.h"

#include "plugin/EditorZoom.h"
#include "plugin/Params.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Presets.h"

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 400;

constexpr int margin = 18;
constexpr int maxHeaderHeight = 56;
constexpr int titleWidth = 250;
constexpr int maxPresetWidth = 160;
// The preset box's previous and next arrows, left of it.
constexpr int presetArrowsWidth = 48;
constexpr int maxMeterWidth = 60;
constexpr int maxKeyboardHeight = 74;
constexpr int maxGridGap = 6;
constexpr int cellWidth = 86;
constexpr int cellHeight = 90;

constexpr float keyWidth = 20.0f;
// B0 lies mostly under the scroll arrow, so that C1 is the first whole key.
constexpr int lowestVisibleKey = 35;
} // namespace

PadEditor::PadEditor (PadProcessor& p)
    : juce::AudioProcessorEditor (p),
      padProcessor (p),
      presets (p),
      meter (p.outputLevel, "OUT"),
      keyboard (p.keyboardState)
{
    setLookAndFeel (&lookAndFeel);
    // Clicks on the background reach the editor, for its zoom menu.
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);
    content.addAndMakeVisible (backdrop);

    for (const auto& info : Params::table)
        cells.push_back ({ info.id, info.caption });

    for (const auto& cell : cells)
    {
        auto knob = std::make_unique<zel::ui::LabeledKnob> (p.apvts, cell.paramId, cell.caption);
        // However a value moves (a knob, automation, a program), the preset box tells whether the
        // sound is still the preset's.
        knob->slider.onValueChange = [this] { presets.refreshText(); };
        content.addAndMakeVisible (controls.add (std::move (knob)));
    }

    content.addAndMakeVisible (presets);

    content.addAndMakeVisible (meter);

    keyboard.getKeys().setKeyWidth (keyWidth);
    keyboard.getKeys().setLowestVisibleKey (lowestVisibleKey);
    content.addAndMakeVisible (keyboard);

    setOpaque (true);
    zoomPercent = EditorZoom::load();
    applyZoom();
}

PadEditor::~PadEditor()
{
    // The knobs outlive the preset browser they report to, and no child may be left pointing
    // at the look-and-feel member once it goes.
    for (auto* control : controls)
        if (auto* knob = dynamic_cast<zel::ui::LabeledKnob*> (control))
            knob->slider.onValueChange = nullptr;
    setLookAndFeel (nullptr);
}

void PadEditor::setZoomPercent (int percent)
{
    if (! EditorZoom::isStep (percent))
        return;
    // Kept even when the window shows it already: it may show it only for want of screen.
    EditorZoom::save (percent);
    showAtZoom (percent);
}

void PadEditor::showAtZoom (int percent)
{
    if (! EditorZoom::isStep (percent) || percent == zoomPercent)
        return;
    zoomPercent = percent;
    applyZoom();
}

// Every step gives whole pixels: 720 x 400 times 1.25 is 900 x 500.
void PadEditor::applyZoom()
{
    setSize (editorWidth * zoomPercent / 100, editorHeight * zoomPercent / 100);
}

void PadEditor::mouseDown (const juce::MouseEvent& event)
{
    // Aimed at the zoomed layout, the menu is drawn at its scale, as the preset box's menu is.
    if (event.mods.isPopupMenu())
        createZoomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&content).withMousePosition());
}

juce::PopupMenu PadEditor::createZoomMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    for (const auto percent : EditorZoom::percents)
        menu.addItem (juce::String (percent) + " %", true, percent == zoomPercent, [editor = SafePointer<PadEditor> (this), percent] {
            if (editor != nullptr)
                editor->setZoomPercent (percent);
        });
    return menu;
}

void PadEditor::resized()
{
    // Drawn through the transform at the screen's own scale: as crisp as at 100 %.
    const auto zoom = static_cast<float> (zoomPercent) / 100.0f;
    content.setTransform (juce::AffineTransform::scale (zoom));
    content.setBounds (0, 0, editorWidth, editorHeight);
    backdrop.setBounds (content.getLocalBounds());

    const int w = juce::jmax (0, content.getWidth() - 2 * margin);
    const int h = juce::jmax (0, content.getHeight() - 2 * margin);

    const int headerHeight = juce::jmin (h, maxHeaderHeight);
    const int rest = juce::jmax (0, w - titleWidth);

    // The preset box (its arrows left of it) and the meter share the header's
    // right end, each shrunk inside its slot; the keyboard is shrunk vertically only.
    const int presetWidth = juce::jmin (maxPresetWidth, rest);
    const int arrowsWidth = juce::jmin (presetArrowsWidth, rest - presetWidth);
    presets.setBounds (margin + w - presetWidth + 4 - arrowsWidth,
                       margin + 14,
                       juce::jmax (0, presetWidth - 8 + arrowsWidth),
                       juce::jmax (0, headerHeight - 28));

    const int meterWidth = juce::jmin (maxMeterWidth, rest - presetWidth - arrowsWidth);
    meter.setBounds (margin + w - presetWidth - arrowsWidth - meterWidth + 4,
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
