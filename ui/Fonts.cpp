/*
 * Makes the editor's two fonts from the platform's defaults; the monospaced one ignores its bold
 * flag and always asks for the Bold style.
 */
#include "ui/Fonts.h"

namespace zel::ui
{
juce::Font monoFont (float size, bool)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), "Bold", size));
}

juce::Font sansFont (float size, bool bold)
{
    return juce::Font (juce::FontOptions (size, bold ? juce::Font::bold : juce::Font::plain));
}
} // namespace zel::ui
