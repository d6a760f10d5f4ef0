/*
 * Writes an output through a temporary file that mkstemp creates in the target's work folder,
 * registered so that an interrupt removes it. commit() either fsyncs the file and renames it over
 * the target, or copies it from its start into a device, FIFO, socket or standard output and then
 * deletes it. discard(), also run by the destructor, unlinks, unregisters and closes the file. A
 * descriptor of -1 marks that nothing is open, so commit() and discard() do nothing harmful after
 * it. writeOutput chains open, write and commit.
 */
#include "tools/host/PendingOutput.h"

#include "tools/host/InterruptCleanup.h"
#include "tools/host/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::host
{
namespace
{
constexpr mode_t newFileMode = 0666; // less the umask, as for any new file

juce::String errorText()
{
    return std::strerror (errno);
}

bool copyInto (int from, int to)
{
    char buffer[1 << 16];
    // Rewinds first, because after writing the descriptor's position is at the end; reads in 64
    // KiB blocks and retries on EINTR.
    if (lseek (from, 0, SEEK_SET) != 0)
        return false;
    for (;;)
    {
        const auto got = read (from, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (! writeAll (to, buffer, static_cast<size_t> (got)))
            return false;
    }
}
} // namespace

PendingOutput::~PendingOutput()
{
    discard();
}

juce::Result PendingOutput::open (const OutputTarget& targetToWrite)
{
    target = targetToWrite;
    auto pattern = target.temporaryPattern().toStdString();

    // mkstemp rewrites the XXXXXX in `pattern` in place, so afterwards `pattern` holds the real
    // path that is stored below.
    fd = mkstemp (pattern.data());
    if (fd < 0)
        return juce::Result::fail ("cannot write " + target.given + ": cannot create a temporary file in " + target.workFolder().getFullPathName()
                                   + ": " + errorText());

    temporaryPath = juce::String::fromUTF8 (pattern.c_str());
    if (! removeOnInterrupt (pattern.c_str()))
    {
        // The file already exists at this point, so it is removed before failing.
        discard();
        return juce::Result::fail ("cannot write " + target.given + ": its temporary path is too long");
    }

    // mkstemp makes it private. A replaced file's owner, group and permissions carry over (the
    // owner first: changing it clears set-ID bits); a new file gets the permissions of any new file.
    if (const auto& replaced = target.replacedFile)
    {
        // An ordinary user may give a file only their own groups: otherwise it stays the user's, as a new file.
        const bool ownershipKept = fchown (fd, replaced->owner, replaced->group) == 0 || fchown (fd, static_cast<uid_t> (-1), replaced->group) == 0;
        juce::ignoreUnused (ownershipKept);
        fchmod (fd, replaced->mode);
        return juce::Result::ok();
    }
    // umask can only be read by setting it, so it is set to 0 and restored at once; with a umask
    // of 022 the file gets 0644.
    const auto mask = umask (0);
    umask (mask);
    fchmod (fd, newFileMode & ~mask);
    return juce::Result::ok();
}

juce::Result PendingOutput::commit()
{
    if (fd < 0)
        return juce::Result::fail ("cannot write " + target.given + ": nothing was prepared");

    if (target.replaces)
    {
        // fsync comes first so the new contents are on disk before the name points at them; the
        // errno text is taken before discard, whose unlink and close can change errno.
        if (fsync (fd) != 0 || rename (temporaryPath.toRawUTF8(), target.path.toRawUTF8()) != 0)
        {
            const auto why = errorText();
            discard();
            return juce::Result::fail ("cannot replace " + target.given + ": " + why);
        }
        // The file now lives under the target's name, so the temporary path is dropped from
        // interrupt cleanup and fd becomes -1, leaving the destructor nothing to do.
        keepOnInterrupt (temporaryPath.toRawUTF8());
        close (fd);
        fd = -1;
        return juce::Result::ok();
    }

    // Standard output is written as is and never closed; other targets already exist, so they are
    // opened without O_CREAT or O_TRUNC.
    const auto destination = target.isStandardOutput ? STDOUT_FILENO : ::open (target.path.toRawUTF8(), O_WRONLY | O_CLOEXEC);
    const auto copied = destination >= 0 && copyInto (fd, destination);
    // Captured before close and discard can change errno; it is used only when the copy failed.
    const auto why = errorText();
    if (destination >= 0 && ! target.isStandardOutput)
        close (destination);
    discard();

    return copied ? juce::Result::ok() : juce::Result::fail ("cannot write " + target.given + ": " + why);
}

void PendingOutput::discard()
{
    if (fd < 0)
        return;

    unlink (temporaryPath.toRawUTF8());
    keepOnInterrupt (temporaryPath.toRawUTF8());
    close (fd);
    fd = -1;
}

juce::Result writeOutput (const OutputTarget& target, const juce::MemoryBlock& data)
{
    // If the write fails, the destructor discards the temporary file and the target is left as it
    // was.
    PendingOutput output;
    if (const auto opened = output.open (target); opened.failed())
        return opened;

    if (! writeAll (output.descriptor(), static_cast<const char*> (data.getData()), data.getSize()))
        return juce::Result::fail ("cannot write " + target.given + ": " + errorText());

    return output.commit();
}
} // namespace zel::host
