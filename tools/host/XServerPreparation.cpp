/*
 * Keeps one X connection open for the whole process and interns the window-manager atoms on it,
 * and installs an Xlib error handler that records the first error as one line in a fixed buffer.
 * firstXError reads that buffer; nothing clears it, so once an error is stored later ones are
 * ignored.
 */
#include "tools/host/XServerPreparation.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace zel::host
{
namespace
{
// The atoms JUCE's X11 windows set or look up.
const char* const windowManagerAtoms[] {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
};

// Empty until the first error; snprintf cuts longer text to 255 characters.
char firstError[256] {};

int keepFirstError (Display* display, XErrorEvent* event)
{
    if (firstError[0] != '\0')
        return 0;

    char what[96] {};
    char request[96] {};
    XGetErrorText (display, event->error_code, what, sizeof (what));
    XGetErrorDatabaseText (display, "XRequest", juce::String (event->request_code).toRawUTF8(), "an unknown request", request, sizeof (request));
    std::snprintf (firstError, sizeof (firstError), "X error: %s in %s", what, request);
    // Returning 0 lets the program go on where Xlib's default handler would exit.
    return 0;
}
} // namespace

juce::Result prepareXServerForWindows()
{
    // Leaked on purpose: closing it as the last client would let the server reset and forget them.
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return juce::Result::fail ("cannot open the X display");

    for (const auto* name : windowManagerAtoms)
        if (XInternAtom (display, name, False) == None)
            return juce::Result::fail (juce::String ("the X server refused to make the atom ") + name);

    XSync (display, False);
    return juce::Result::ok();
}

void catchXErrors()
{
    XSetErrorHandler (keepFirstError);
}

juce::String firstXError()
{
    return juce::String (firstError);
}
} // namespace zel::host
