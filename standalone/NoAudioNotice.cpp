/*
 * Draws the no-audio bar: an accent-coloured fill, the explanation in background-coloured text on
 * the left, and a Settings button on the right that runs the callback passed in. The button's
 * colours reverse the bar's.
 */
#include "standalone/NoAudioNotice.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace zel::standalone
{
namespace
{
constexpr int padding = 4;
constexpr int textIndent = 10;
constexpr int buttonWidth = 90;
constexpr float textSize = 15.0f;

const char* const noticeText = "No audio output: no sound card could be opened. Choose one in Settings\xe2\x80\xa6";
} // namespace

NoAudioNotice::NoAudioNotice (std::function<void()> showAudioSettings)
{
    const auto& theme = zel::ui::mutableTheme();
    // Opaque because paint fills the whole bar.
    setOpaque (true);
    settingsButton.setColour (juce::TextButton::buttonColourId, theme.background);
    settingsButton.setColour (juce::TextButton::textColourOffId, theme.accentBright);
    settingsButton.onClick = std::move (showAudioSettings);
    addAndMakeVisible (settingsButton);
}

void NoAudioNotice::paint (juce::Graphics& g)
{
    const auto& theme = zel::ui::mutableTheme();
    g.fillAll (theme.accent);
    g.setColour (theme.background);
    g.setFont (zel::ui::sansFont (textSize, false));
    g.drawText (juce::CharPointer_UTF8 (noticeText),
                getLocalBounds().withTrimmedLeft (textIndent).withTrimmedRight (buttonWidth + 2 * padding),
                juce::Justification::centredLeft,
                true);
}

void NoAudioNotice::resized()
{
    // The button is inset by padding on every side; paint trims the text by buttonWidth plus two
    // paddings. At width 600 the button spans x 506 to 596 and the text ends at 502.
    settingsButton.setBounds (getLocalBounds().reduced (padding).removeFromRight (buttonWidth));
}
} // namespace zel::standalone
