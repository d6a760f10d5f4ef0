#pragma once

#include "plugin/UserPresets.h"
#include "ui/PresetBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PadProcessor;

// The preset box with its previous and next arrows. The box lists the factory programs, then
// the user's presets (read from their folder whenever the box opens or an arrow is pressed,
// on the message thread), then "Save as…" and "Delete…". It names the preset whose values
// were applied last, with " *" once a knob has moved from them, and "—" for none.
class PresetBrowser final : public juce::Component
{
public:
    explicit PresetBrowser (PadProcessor& processor);
    ~PresetBrowser() override;

    void resized() override;

    // What the box and the arrows do, callable without their dialogs.
    void chooseProgram (int index);
    juce::Result loadUserPreset (const juce::String& name);
    juce::Result saveUserPreset (const juce::String& name);
    juce::Result deleteUserPreset (const juce::String& name);
    // Steps through the programs and then the user's loadable presets, wrapping at either end.
    void step (int direction);

    // Shows the name of the preset last applied, marked when the knobs have left it.
    void refreshText();

    zel::ui::PresetBox& getBox() noexcept { return box; }
    const std::vector<UserPresets::Entry>& getListedUserPresets() const noexcept { return userPresets; }

private:
    enum ItemId
    {
        firstUserPreset = 1000,
        saveAs = 100000,
        deleteCurrent
    };

    void fillMenu();
    void handleChoice (int itemId);
    void askForNameAndSave();
    void askAndDelete();
    void confirmReplacement (const juce::String& name);
    // Asks before `act`, and shows what it fails with.
    void confirmThen (const juce::String& title,
                      const juce::String& question,
                      const juce::String& button,
                      const juce::String& failureTitle,
                      std::function<juce::Result()> act);
    void showProblem (const juce::String& title, const juce::String& message);
    void showDialog (std::unique_ptr<juce::AlertWindow> dialog, std::function<void (int)> onResult);
    bool chosenIsUserPreset() const;

    PadProcessor& processor;
    zel::ui::PresetBox box;
    juce::ArrowButton previousButton;
    juce::ArrowButton nextButton;
    std::vector<UserPresets::Entry> userPresets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
