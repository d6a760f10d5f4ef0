/*
 * Sends descriptor 2 to an unnamed temporary file, or to /dev/null when none can be made, for as
 * long as the object lives, and puts the earlier stderr back on destruction from a saved
 * duplicate. firstLine reads the capture back with pread at offset zero, so the file's write
 * position does not move.
 */
#include "tools/host/StandardErrorCapture.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zel::host
{
namespace
{
constexpr int longestLine = 4096;
} // namespace

StandardErrorCapture::StandardErrorCapture()
{
    // Flushing first sends text already buffered in stdio to the old stderr rather than into the
    // capture.
    std::fflush (stderr);
    if (auto* temporary = std::tmpfile(); temporary != nullptr)
    {
        file = fcntl (fileno (temporary), F_DUPFD_CLOEXEC, 3);
        std::fclose (temporary);
    }
    const int target = file >= 0 ? file : ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    if (target < 0)
        return;
    saved = fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0)
        dup2 (target, STDERR_FILENO);
    if (target != file)
        close (target);
}

StandardErrorCapture::~StandardErrorCapture()
{
    std::fflush (stderr);
    if (saved >= 0)
    {
        dup2 (saved, STDERR_FILENO);
        close (saved);
    }
    if (file >= 0)
        close (file);
}

juce::String StandardErrorCapture::firstLine() const
{
    std::fflush (stderr);
    if (file < 0)
        return {};
    char text[longestLine];
    const auto length = pread (file, text, sizeof (text), 0);
    if (length <= 0)
        return {};
    const auto line = juce::String::fromUTF8 (text, static_cast<int> (length)).upToFirstOccurrenceOf ("\n", false, false).trim();
    return line.startsWith ("error: ") ? line.fromFirstOccurrenceOf ("error: ", false, false) : line;
}
} // namespace zel::host
