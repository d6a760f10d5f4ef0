#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace zel::host
{
// Writes all of `data` to the descriptor, going on after interruptions and short writes; false
// (with errno set) on the first failure.
inline bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}
} // namespace zel::host
