// Shows the editor with its preset menu open, for the README's picture: a program chosen and
// three presets of the user's in their folder (written into HOME, which the caller makes a
// scratch one). Prints the screen area that holds the window and the menu as "X Y WIDTH HEIGHT"
// once both are up, and keeps them there until it is ended.
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UserPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
constexpr int menuOpensAfterMs = 600;
constexpr int menuShownAfterMs = 1500;

juce::ComboBox* findBox (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            return box;
        if (auto* box = findBox (*child))
            return box;
    }
    return nullptr;
}

juce::Rectangle<int> openMenuArea()
{
    juce::Rectangle<int> area;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->isVisible())
            area = area.isEmpty() ? window->getScreenBounds() : area.getUnion (window->getScreenBounds());
    return area;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    PadProcessor processor;
    for (const auto* name : { "Glass Organ", "night drone", "Wide Choir" })
    {
        processor.getParameters()[0]->setValueNotifyingHost (0.3f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        UserPresets::save (name, state);
    }
    processor.setCurrentProgram (1);

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    juce::Timer::callAfterDelay (menuOpensAfterMs, [&editor] {
        if (auto* box = findBox (*editor))
            box->showPopup();
    });
    juce::Timer::callAfterDelay (menuShownAfterMs, [] {
        const auto area = openMenuArea();
        std::printf ("%d %d %d %d\n", area.getX(), area.getY(), area.getWidth(), area.getHeight());
        std::fflush (stdout);
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
