#pragma once

#include "standalone/NoAudioNotice.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace zel::standalone
{
// JUCE's standalone window, with a notice between its title bar and the editor while no audio
// device is open: without one the app is silent and JUCE's window does not say why.
class AppWindow final : public juce::StandaloneFilterWindow,
                        private juce::ChangeListener
{
public:
    AppWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder>);
    ~AppWindow() override;

    // Before the window is shown: sizes it to lie wholly on the screen it opens on, at the
    // largest zoom up to the kept one that fits there and, where even 100 % does not fit at the
    // desktop's scale, at the app's largest scale that does; then places it there, around the
    // centre JUCE chose for it.
    void fitOnScreen();

    juce::BorderSize<int> getContentComponentBorder() const override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showNoticeIfSilent();

    NoAudioNotice notice;

    JUCE_DECLARE_NON_COPYABLE (AppWindow)
};
} // namespace zel::standalone
