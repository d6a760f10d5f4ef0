#include "standalone/AudioLibraryMessages.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <jack/jack.h>

namespace zel::standalone
{
namespace
{
void ignoreAlsaMessage (const char*, int, const char*, int, const char*, ...) {}

void ignoreJackMessage (const char*) {}

template <typename Function>
Function find (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}
} // namespace

void silenceAudioLibraries()
{
    snd_lib_error_set_handler (&ignoreAlsaMessage);

    // JUCE loads JACK's library itself, by this name, only when it looks for a JACK server; loaded
    // here first, and never unloaded, it keeps these handlers.
    auto* jack = dlopen ("libjack.so.0", RTLD_LAZY);
    if (jack == nullptr)
        return;
    if (auto setErrorFunction = find<decltype (&jack_set_error_function)> (jack, "jack_set_error_function"))
        setErrorFunction (&ignoreJackMessage);
    if (auto setInfoFunction = find<decltype (&jack_set_info_function)> (jack, "jack_set_info_function"))
        setInfoFunction (&ignoreJackMessage);
}
} // namespace zel::standalone
