#include "standalone/AppWindow.h"

#include "plugin/EditorZoom.h"
#include "plugin/PluginEditor.h"

#include <cmath>

namespace zel::standalone
{
namespace
{
// The app's scale is lowered in whole percent, so that rounding never makes the window a pixel
// larger than the screen.
constexpr double scaleSteps = 100.0;
} // namespace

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

void AppWindow::fitOnScreen()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto screen = [this, &desktop] {
        const auto* display = desktop.getDisplays().getDisplayForRect (getBounds());
        return display != nullptr ? display->userArea : getBounds();
    };
    const auto fits = [this, &screen] { return getWidth() <= screen().getWidth() && getHeight() <= screen().getHeight(); };

    const auto centre = getBounds().getCentre();
    if (auto* editor = dynamic_cast<PadEditor*> (getAudioProcessor()->getActiveEditor()))
        for (auto step = EditorZoom::percents.rbegin(); step != EditorZoom::percents.rend() && ! fits(); ++step)
            if (*step < editor->getZoomPercent())
                editor->showAtZoom (*step);

    if (fits())
    {
        setBounds (getBounds().withCentre (centre).constrainedWithin (screen()));
        return;
    }

    // The window keeps its size in the app's units, which a lower scale makes fewer pixels; the
    // screen's centre is the only place it fits.
    const auto size = getBounds().withZeroOrigin();
    const auto shrink = std::min (screen().getWidth() / static_cast<double> (size.getWidth()), screen().getHeight() / static_cast<double> (size.getHeight()));
    desktop.setGlobalScaleFactor (static_cast<float> (std::floor (desktop.getGlobalScaleFactor() * shrink * scaleSteps) / scaleSteps));
    setBounds (size.withCentre (screen().getCentre()));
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
