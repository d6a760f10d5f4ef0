#include "standalone/AppWindow.h"

namespace zel::standalone
{
AppWindow::AppWindow (const juce::String& title, juce::Colour background, std::unique_ptr<juce::StandalonePluginHolder> holder)
    : StandaloneFilterWindow (title, background, std::move (holder)),
      notice ([this] { pluginHolder->showAudioSettingsDialog(); })
{
    // Added to the window itself, as JUCE's Options button is: the content is the editor's.
    Component::addChildComponent (notice);
    getDeviceManager().addChangeListener (this);
    showNoticeIfSilent();
}

AppWindow::~AppWindow()
{
    getDeviceManager().removeChangeListener (this);
}

juce::BorderSize<int> AppWindow::getContentComponentBorder() const
{
    auto border = StandaloneFilterWindow::getContentComponentBorder();
    if (notice.isVisible())
        border.setTop (border.getTop() + NoAudioNotice::height);
    return border;
}

void AppWindow::resized()
{
    StandaloneFilterWindow::resized();
    const auto border = StandaloneFilterWindow::getContentComponentBorder();
    notice.setBounds (border.subtractedFrom (getLocalBounds()).withHeight (NoAudioNotice::height));
}

void AppWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showNoticeIfSilent();
}

void AppWindow::showNoticeIfSilent()
{
    const auto silent = getDeviceManager().getCurrentAudioDevice() == nullptr;
    if (silent == notice.isVisible())
        return;

    notice.setVisible (silent);
    // The window grows or shrinks by the notice; the editor keeps its size.
    if (auto* content = getContentComponent())
        setContentComponentSize (content->getWidth(), content->getHeight());
}
} // namespace zel::standalone
