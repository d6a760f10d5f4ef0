/*
 * Replaces the combo box's popup. onOpening runs first so the owner can refill the items, then a
 * copy of the menu is ticked for the current item and shown asynchronously with the
 * look-and-feel's combo-box options. The chosen result goes through choose, which runs onChange
 * even when the chosen item is the one already shown.
 */
#include "ui/PresetBox.h"

namespace zel::ui
{
PresetBox::PresetBox()
{
    // A dash is shown while nothing is selected.
    setTextWhenNothingSelected (juce::String::fromUTF8 ("\u2014"));
}

// The framework's own menu, ticks and look, with a callback of ours.
void PresetBox::showPopup()
{
    if (onOpening != nullptr)
        onOpening();

    // The copy is taken after onOpening, so it holds any items the owner just refilled; the ticks
    // are set on the copy only.
    auto menu = *getRootMenu();
    const auto selectedId = getSelectedId();
    // The true makes the iteration enter submenus too; entries with ID 0 are never ticked or
    // unticked.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (auto& item = items.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == selectedId;

    auto& look = getLookAndFeel();
    menu.setLookAndFeel (&look);
    // The box's text label is its only child.
    auto* textLabel = dynamic_cast<juce::Label*> (getChildComponent (0));
    jassert (textLabel != nullptr);
    const auto options = textLabel != nullptr ? look.getOptionsForComboBoxPopupMenu (*this, *textLabel)
                                              : juce::PopupMenu::Options().withTargetComponent (this);
    menu.showMenuAsync (options, [box = SafePointer<PresetBox> (this)] (int result) {
        // The box may have been deleted while the menu was open; the SafePointer is then null and
        // the result is dropped.
        if (box == nullptr)
            return;
        box->hidePopup();
        // A result of 0 means the menu was dismissed without a choice.
        if (result != 0)
            box->choose (result);
    });
}

void PresetBox::choose (int itemId)
{
    // A new ID goes through setSelectedId, whose synchronous notification runs onChange; for the
    // ID already shown, setSelectedId would stay silent, so onChange is called directly.
    if (itemId != getSelectedId())
        setSelectedId (itemId, juce::sendNotificationSync);
    else if (onChange != nullptr)
        onChange();
}
} // namespace zel::ui
