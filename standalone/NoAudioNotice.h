#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zel::standalone
{
// The bar that says why nothing sounds when no audio device is open, with the way to choose one.
class NoAudioNotice final : public juce::Component
{
public:
    static constexpr int height = 30;

    explicit NoAudioNotice (std::function<void()> showAudioSettings);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::TextButton settingsButton { juce::CharPointer_UTF8 ("Settings\xe2\x80\xa6") };

    JUCE_DECLARE_NON_COPYABLE (NoAudioNotice)
};
} // namespace zel::standalone
