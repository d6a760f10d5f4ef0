/*
 * Runs the preset box and its two arrows, and routes each menu choice, arrow press and dialog
 * result to the processor's program and user-preset calls. The menu is rebuilt whenever it opens,
 * with item ids encoding the kind of choice: factory programs from 1, user presets from
 * firstUserPreset, then saveAs and deleteCurrent. After every action refreshText compares the
 * parameters' current values with the processor's chosen preset and writes the name, with " *"
 * once they differ. Dialogs are added as children of the parent component and run modally and
 * asynchronously; their callbacks check SafePointers, because the browser may be gone by the time
 * they return.
 */
#include "plugin/PresetBrowser.h"

#include "plugin/PluginProcessor.h"
#include "ui/Theme.h"

#include <cmath>

namespace
{
// Two arrows of 22 plus the 4 gap make the 48 pixels the editor leaves left of the box.
constexpr int arrowWidth = 22;
constexpr int arrowGap = 4;
// Closer than any two values a knob can hold apart, in normalised terms.
constexpr float sameValue = 1.0e-6f;

// Only the parameters the preset names are compared, and ids the tree lacks are skipped, so a
// preset with no values always matches.
bool valuesMatch (PadProcessor& processor, const Presets::Preset& preset)
{
    for (const auto& [id, value] : preset.values)
        if (auto* parameter = processor.apvts.getParameter (id))
            if (std::abs (parameter->getValue() - parameter->convertTo0to1 (value)) > sameValue)
                return false;
    return true;
}
} // namespace

PresetBrowser::PresetBrowser (PadProcessor& processorToUse)
    : processor (processorToUse),
      previousButton ("previous preset", 0.5f, zel::ui::mutableTheme().accent),
      nextButton ("next preset", 0.0f, zel::ui::mutableTheme().accent)
{
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    // The items are made afresh each time the box opens; until then it holds the programs,
    // filled silently so that opening the window applies nothing.
    fillMenu();
    box.onOpening = [this] { fillMenu(); };
    box.onChange = [this] { handleChoice (box.getSelectedId()); };
    addAndMakeVisible (box);
    refreshText();
}

PresetBrowser::~PresetBrowser() = default;

void PresetBrowser::resized()
{
    auto area = getLocalBounds();
    previousButton.setBounds (area.removeFromLeft (arrowWidth).reduced (4, 6));
    nextButton.setBounds (area.removeFromLeft (arrowWidth).reduced (4, 6));
    area.removeFromLeft (arrowGap);
    box.setBounds (area);
}

void PresetBrowser::fillMenu()
{
    // The list is read again on each opening, so presets added or removed on disk show up without
    // reopening the window.
    userPresets = UserPresets::list();

    box.clear (juce::dontSendNotification);
    // Program ids start at 1, because a combo box reserves 0 for no selection, so program index i
    // has id i + 1.
    int program = 0;
    for (const auto& preset : Presets::getFactoryPresets())
        box.addItem (preset.name, ++program);

    if (! userPresets.empty())
        box.addSeparator();
    auto* menu = box.getRootMenu();
    for (size_t i = 0; i < userPresets.size(); ++i)
    {
        const auto& entry = userPresets[i];
        // The menu has no tooltips: a preset that cannot be loaded says why in its line.
        const auto text = entry.problem.isEmpty() ? entry.name : entry.name + juce::String::fromUTF8 (" \u2014 ") + entry.problem;
        menu->addItem (juce::PopupMenu::Item (text).setID (firstUserPreset + static_cast<int> (i)).setEnabled (entry.problem.isEmpty()));
    }

    box.addSeparator();
    box.addItem (juce::String::fromUTF8 ("Save as\u2026"), saveAs);
    const auto* chosen = processor.getChosenPreset();
    // The delete item is worded with the preset's name only when it acts on one, and stays
    // disabled otherwise.
    const auto deleteText = chosenIsUserPreset() ? juce::String::fromUTF8 ("Delete \u201c") + chosen->name + juce::String::fromUTF8 ("\u201d\u2026")
                                                 : juce::String::fromUTF8 ("Delete\u2026");
    menu->addItem (juce::PopupMenu::Item (deleteText).setID (deleteCurrent).setEnabled (chosenIsUserPreset()));
    refreshText();
}

bool PresetBrowser::chosenIsUserPreset() const
{
    const auto* chosen = processor.getChosenPreset();
    // The file check means a user preset whose file was removed outside the plug-in cannot be
    // deleted again.
    return chosen != nullptr && ! processor.isChosenPresetAProgram() && UserPresets::fileFor (chosen->name).existsAsFile();
}

void PresetBrowser::refreshText()
{
    const auto* chosen = processor.getChosenPreset();
    if (chosen == nullptr)
    {
        // Empty: the box shows its dash.
        box.setText ({}, juce::dontSendNotification);
        return;
    }
    // For example, a chosen preset named "Warm" reads "Warm *" after one knob moves, and "Warm"
    // again when the knob returns within sameValue.
    box.setText (valuesMatch (processor, *chosen) ? chosen->name : chosen->name + " *", juce::dontSendNotification);
}

void PresetBrowser::handleChoice (int itemId)
{
    // Ids outside every range, such as the 0 of a cleared box, fall through to refreshText alone.
    if (itemId >= 1 && itemId <= static_cast<int> (Presets::getFactoryPresets().size()))
        chooseProgram (itemId - 1);
    else if (itemId >= firstUserPreset && itemId < firstUserPreset + static_cast<int> (userPresets.size()))
    {
        const auto name = userPresets[static_cast<size_t> (itemId - firstUserPreset)].name;
        if (const auto loaded = loadUserPreset (name); loaded.failed())
            showProblem ("Cannot load \"" + name + "\"", loaded.getErrorMessage());
    }
    else if (itemId == saveAs)
        askForNameAndSave();
    else if (itemId == deleteCurrent)
        askAndDelete();
    // This replaces whatever item text the box took on when the item was selected, such as "Save
    // as…", with the preset's name.
    refreshText();
}

void PresetBrowser::chooseProgram (int index)
{
    processor.setCurrentProgram (index);
    refreshText();
}

juce::Result PresetBrowser::loadUserPreset (const juce::String& name)
{
    Presets::Preset preset;
    if (const auto read = UserPresets::read (UserPresets::fileFor (name), processor.getParameters(), preset); read.failed())
    {
        const auto reason = read.getErrorMessage();
        // The reader's reason is capitalised and closed with a period, so "no such file" becomes
        // "No such file.".
        return juce::Result::fail (reason.substring (0, 1).toUpperCase() + reason.substring (1) + ".");
    }
    processor.applyUserPreset (preset);
    refreshText();
    return juce::Result::ok();
}

juce::Result PresetBrowser::saveUserPreset (const juce::String& name)
{
    juce::MemoryBlock state;
    // The preset holds exactly what the processor would save as its state.
    processor.getStateInformation (state);
    if (const auto saved = UserPresets::save (name, state); saved.failed())
        return saved;
    // What was saved is what sounds: the box names it from now on.
    return loadUserPreset (name.trim());
}

juce::Result PresetBrowser::deleteUserPreset (const juce::String& name)
{
    // The box is refreshed even when removal fails, and the sound is left as it is.
    const auto removed = UserPresets::remove (name);
    refreshText();
    return removed;
}

void PresetBrowser::step (int direction)
{
    // Only presets that read without a problem are stepped through; disabled ones are skipped.
    userPresets = UserPresets::list();
    const auto& programs = Presets::getFactoryPresets();
    std::vector<juce::String> loadable;
    for (const auto& entry : userPresets)
        if (entry.problem.isEmpty())
            loadable.push_back (entry.name);

    const auto count = static_cast<int> (programs.size() + loadable.size());
    // Position -1 means nothing known is chosen, including a user preset that is no longer
    // loadable; the step then starts at one end.
    int position = -1;
    if (const auto* chosen = processor.getChosenPreset())
    {
        if (processor.isChosenPresetAProgram())
            position = processor.getCurrentProgram();
        else if (const auto found = std::find (loadable.begin(), loadable.end(), chosen->name); found != loadable.end())
            position = static_cast<int> (programs.size()) + static_cast<int> (std::distance (loadable.begin(), found));
    }

    // Adding count keeps the sum non-negative: with 5 entries, position 0 and direction -1 give (0
    // - 1 + 5) % 5 = 4, the last entry, and from -1 a forward step gives 0.
    const auto next = position < 0 ? (direction > 0 ? 0 : count - 1) : (position + direction + count) % count;
    if (next < static_cast<int> (programs.size()))
        chooseProgram (next);
    else if (const auto loaded = loadUserPreset (loadable[static_cast<size_t> (next) - programs.size()]); loaded.failed())
        showProblem ("Cannot load the preset", loaded.getErrorMessage());
}

void PresetBrowser::askForNameAndSave()
{
    const auto* chosen = processor.getChosenPreset();
    auto dialog = std::make_unique<juce::AlertWindow> ("Save preset", "A name for the preset:", juce::MessageBoxIconType::NoIcon);
    // Only a user preset's name is offered, since saving under a program's name would only copy
    // it.
    dialog->addTextEditor ("name", chosen != nullptr && ! processor.isChosenPresetAProgram() ? chosen->name : juce::String());
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* editor = dialog->getTextEditor ("name");
    // The dialog may outlive both the browser and its own text field, so each is checked before
    // use.
    showDialog (std::move (dialog), [this, browser = SafePointer<PresetBrowser> (this), editor = SafePointer<juce::TextEditor> (editor)] (int result) {
        if (browser == nullptr || editor == nullptr || result != 1)
            return;
        const auto name = editor->getText().trim();
        // An invalid name is refused before the file check, and an existing file asks for
        // confirmation before anything is written.
        if (const auto valid = UserPresets::checkName (name); valid.failed())
            showProblem ("Cannot save \"" + name + "\"", valid.getErrorMessage());
        else if (UserPresets::fileFor (name).exists())
            confirmReplacement (name);
        else if (const auto saved = saveUserPreset (name); saved.failed())
            showProblem ("Cannot save \"" + name + "\"", saved.getErrorMessage());
    });
}

void PresetBrowser::confirmReplacement (const juce::String& name)
{
    confirmThen ("Replace preset",
                 "A preset named \"" + name + "\" exists. Replace it with the current settings?",
                 "Replace",
                 "Cannot save \"" + name + "\"",
                 [this, name] { return saveUserPreset (name); });
}

void PresetBrowser::askAndDelete()
{
    // The menu item is disabled in this case, but the state may have changed between filling the
    // menu and the choice.
    if (! chosenIsUserPreset())
        return;
    const auto name = processor.getChosenPreset()->name;
    confirmThen ("Delete preset",
                 "Delete the preset \"" + name + "\"? Its file goes; the sound stays as it is.",
                 "Delete",
                 "Cannot delete \"" + name + "\"",
                 [this, name] { return deleteUserPreset (name); });
}

void PresetBrowser::confirmThen (const juce::String& title,
                                 const juce::String& question,
                                 const juce::String& button,
                                 const juce::String& failureTitle,
                                 std::function<juce::Result()> act)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, question, juce::MessageBoxIconType::QuestionIcon);
    dialog->addButton (button, 1);
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The action is moved into the callback and runs only on the confirming button, whose result
    // is 1.
    showDialog (std::move (dialog), [this, browser = SafePointer<PresetBrowser> (this), failureTitle, act = std::move (act)] (int result) {
        if (browser != nullptr && result == 1)
            if (const auto done = act(); done.failed())
                showProblem (failureTitle, done.getErrorMessage());
    });
}

void PresetBrowser::showProblem (const juce::String& title, const juce::String& message)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon);
    dialog->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey));
    showDialog (std::move (dialog), [] (int) {});
}

// Inside the editor's window, not a window of its own: a plug-in's window may sit in a host
// that would let a separate one fall behind it.
void PresetBrowser::showDialog (std::unique_ptr<juce::AlertWindow> dialog, std::function<void (int)> onResult)
{
    auto* parent = getParentComponent();
    // Without a parent the dialog is destroyed here, and onResult is never called.
    if (parent == nullptr)
        return;

    // The parent does not own the dialog; entering the modal state with the last argument true
    // deletes it once dismissed.
    auto* shown = dialog.release();
    parent->addAndMakeVisible (shown);
    // The width keeps 20 pixels free on each side when the parent is narrower than the dialog.
    shown->setBounds (parent->getLocalBounds().withSizeKeepingCentre (juce::jmin (parent->getWidth() - 40, shown->getWidth()), shown->getHeight()));
    shown->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
}
