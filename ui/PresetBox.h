#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::ui
{
// A combo box for presets: choosing from its menu the item it already shows
// counts as a choice too (onChange runs), so that a preset can be applied again
// after its knobs were moved. The framework's box stays silent then. Its owner
// may fill the items afresh each time the menu opens.
class PresetBox final : public juce::ComboBox
{
public:
    PresetBox();

    void showPopup() override;

    // What a click on a menu item does.
    void choose (int itemId);

    // Runs as the menu opens, before it is shown.
    std::function<void()> onOpening;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
} // namespace zel::ui
