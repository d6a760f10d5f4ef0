/*
 * Holds the four factory presets, each listing only some parameters with values in that
 * parameter's own units. Any parameter a preset leaves out is not set by it. The list is built on
 * the first call and then handed out by reference.
 */
#include "plugin/Presets.h"

#include "plugin/Params.h"

namespace Presets
{
const std::vector<Preset>& getFactoryPresets()
{
    // A function-local static is built once, on first use, and C++ makes that first construction
    // thread-safe. Callers may therefore keep the reference for the life of the program.
    static const std::vector<Preset> presets {
        { "Living Pad", { { Params::bright, 0.5f }, { Params::motion, 0.6f }, { Params::shimmer, 0.4f } }, "Warm, even pad whose partials drift gently: the starting point." },
        { "Dark Choir",
          { { Params::bright, 0.25f },
            { Params::motion, 0.4f },
            { Params::shimmer, 0.6f },
            { Params::odd, 0.7f },
            { Params::attack, 2.0f },
            { Params::release, 5.0f } },
          "Dark, wide choir, rich in even harmonics, swelling in over 2 s and fading over 5 s." },
        { "Bright Halo",
          { { Params::bright, 0.85f }, { Params::motion, 0.7f }, { Params::shimmer, 0.3f }, { Params::odd, 0.3f } },
          "Bright, airy halo of hollow odd harmonics in lively motion." },
        { "Slow Breath",
          { { Params::bright, 0.4f },
            { Params::motion, 0.9f },
            { Params::shimmer, 0.5f },
            { Params::attack, 4.0f },
            { Params::release, 8.0f } },
          "Soft pad that breathes in over 4 s, its partials wandering constantly; an 8 s release." },
    };
    return presets;
}
} // namespace Presets
