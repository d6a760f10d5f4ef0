/*
 * Draws the icon's embedded image data into a square ARGB image, scaled to fit and centred.
 */
#include "standalone/AppIcon.h"

#include "ZelPadIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zel::standalone
{
juce::Image appIcon (int size)
{
    const auto drawable = juce::Drawable::createFromImageData (ZelPadIcon::com_zelaudio_zelpad_svg, ZelPadIcon::com_zelaudio_zelpad_svgSize);
    jassert (drawable != nullptr);

    // The image starts cleared to transparent, so corners the picture leaves uncovered show
    // through.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}
} // namespace zel::standalone
