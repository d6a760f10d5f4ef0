#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// The colours the ZEL PAD editor must show, written out so that the pixel
// tests also pin down the palette.
namespace obsidian
{
inline const juce::Colour background { 0xff0c0c0e };
inline const juce::Colour track { 0xff26262b };
inline const juce::Colour knobBody { 0xff2e2e32 };
inline const juce::Colour outline { 0xff34343b };
inline const juce::Colour accent { 0xffe8b24c };
inline const juce::Colour accentBright { 0xfff3d38a };
inline const juce::Colour text { 0xffeceae6 };
inline const juce::Colour textFaint { 0xff6f6357 };
inline const juce::Colour hot { 0xffff5c4d };
} // namespace obsidian

namespace juce
{
// Readable failure messages.
inline void PrintTo (const Colour& colour, std::ostream* os)
{
    *os << colour.toDisplayString (true);
}
} // namespace juce
