#pragma once

#include <juce_core/juce_core.h>

namespace zel::host
{
// A bare X server (Xvfb without a window manager, as under xvfb-run) lacks the window-manager
// atoms JUCE sets on its windows, and the first window fails with BadAtom. This interns them
// on a connection that stays open until the process ends, so the server keeps them. JUCE looks
// them up once, when its windowing starts (the host's, and a loaded plug-in's own copy): call
// this before either.
juce::Result prepareXServerForWindows();

// Replaces whatever X error handler is installed (Xlib's own prints a dump and exits) with one
// that keeps the first error as one line. Call again after code that may install its own.
void catchXErrors();

// The first X error caught since catchXErrors(), as one line; empty if there was none.
juce::String firstXError();
} // namespace zel::host
