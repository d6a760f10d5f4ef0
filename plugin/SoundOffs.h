#pragma once

#include <array>

// Where All Sound Off silenced the voices within one block: the first and the
// last such sample position, in order. The master chain goes silent at each.
struct SoundOffs
{
    int count = 0;
    std::array<int, 2> positions {};

    void add (int position) noexcept
    {
        if (count == 0)
            positions[0] = position;
        positions[1] = position;
        count = positions[1] != positions[0] ? 2 : 1;
    }
};
