#include "plugin/Presets.h"

#include "plugin/Params.h"

namespace Presets
{
const std::vector<Preset>& getFactoryPresets()
{
    static const std::vector<Preset> presets {
        { "Living Pad", { { Params::bright, 0.5f }, { Params::motion, 0.6f }, { Params::shimmer, 0.4f } } },
        { "Dark Choir",
          { { Params::bright, 0.25f },
            { Params::motion, 0.4f },
            { Params::shimmer, 0.6f },
            { Params::odd, 0.7f },
            { Params::attack, 2.0f },
            { Params::release, 5.0f } } },
        { "Bright Halo",
          { { Params::bright, 0.85f }, { Params::motion, 0.7f }, { Params::shimmer, 0.3f }, { Params::odd, 0.3f } } },
        { "Slow Breath",
          { { Params::bright, 0.4f },
            { Params::motion, 0.9f },
            { Params::shimmer, 0.5f },
            { Params::attack, 4.0f },
            { Params::release, 8.0f } } },
    };
    return presets;
}
} // namespace Presets
