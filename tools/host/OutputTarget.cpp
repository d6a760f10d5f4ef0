#include "tools/host/OutputTarget.h"

#include "tools/host/StandardStreams.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zel::host
{
namespace
{
constexpr int maximumLinks = 40; // as the kernel allows

juce::String cannotWrite (const juce::String& given, const juce::String& why)
{
    return "cannot write " + given + ": " + why;
}

// Follows links one at a time, so that a link to a name that does not exist yet still
// resolves to that name.
juce::Result followLinks (const juce::String& given, juce::String& resolved)
{
    auto current = juce::File::getCurrentWorkingDirectory().getChildFile (given);
    for (int hops = 0; hops < maximumLinks; ++hops)
    {
        struct stat info
        {
        };
        if (lstat (current.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            resolved = current.getFullPathName();
            return juce::Result::ok();
        }
        char link[PATH_MAX];
        const auto length = readlink (current.getFullPathName().toRawUTF8(), link, sizeof (link));
        if (length < 0 || length >= static_cast<ssize_t> (sizeof (link)))
            return juce::Result::fail (cannotWrite (given, "cannot read the link " + current.getFullPathName()));
        current = current.getParentDirectory().getChildFile (juce::String::fromUTF8 (link, static_cast<int> (length)));
    }
    return juce::Result::fail (cannotWrite (given, "too many levels of symbolic links"));
}
} // namespace

juce::File OutputTarget::workFolder() const
{
    if (replaces)
        return juce::File (path).getParentDirectory();
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::Result resolveOutputTarget (const juce::String& given, OutputTarget& target)
{
    target = {};
    target.given = given;

    if (given == "-")
    {
        target.isStandardOutput = true;
        target.replaces = false;
        if (standardOutputWasClosed())
            return juce::Result::fail ("cannot write to standard output: it is closed");
        if (isatty (STDOUT_FILENO))
            return juce::Result::fail ("will not write audio to a terminal: redirect standard output to a file or a pipe");
        return juce::Result::ok();
    }

    if (given.isEmpty())
        return juce::Result::fail ("an output needs a file name");

    if (const auto followed = followLinks (given, target.path); followed.failed())
        return followed;

    struct stat info
    {
    };
    if (stat (target.path.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return juce::Result::fail (cannotWrite (given, "it is a folder"));
        if (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode))
        {
            target.replaces = false;
            if (access (target.path.toRawUTF8(), W_OK) != 0)
                return juce::Result::fail (cannotWrite (given, std::strerror (errno)));
            return juce::Result::ok();
        }
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail (cannotWrite (given, "it is neither a file, a device, a FIFO nor a socket"));
        // Someone else's read-only file in a folder the user may write to stays theirs.
        if (access (target.path.toRawUTF8(), W_OK) != 0)
            return juce::Result::fail (cannotWrite (given, juce::String (std::strerror (errno)) + "; it is left as it was"));
        target.replacedFile = OutputTarget::ReplacedFile { info.st_mode & 07777u, info.st_uid, info.st_gid };
    }

    const auto folder = juce::File (target.path).getParentDirectory();
    if (! folder.isDirectory())
        return juce::Result::fail (cannotWrite (given, "folder " + folder.getFullPathName() + " does not exist"));
    if (access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return juce::Result::fail (cannotWrite (given, "folder " + folder.getFullPathName() + " is not writable"));

    return juce::Result::ok();
}

bool isSameOutput (const OutputTarget& a, const OutputTarget& b)
{
    if (a.isStandardOutput || b.isStandardOutput)
        return a.isStandardOutput && b.isStandardOutput;

    struct stat first
    {
    };
    struct stat second
    {
    };
    if (stat (a.path.toRawUTF8(), &first) == 0 && stat (b.path.toRawUTF8(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;

    return a.path == b.path;
}

juce::Result checkFreeSpace (const OutputTarget& target, juce::uint64 bytes)
{
    // A pipe or socket gets the audio as it is made: nothing is staged.
    if (target.isStandardOutput && standardOutputIsAStream())
        return juce::Result::ok();

    const auto folder = target.workFolder();
    struct statvfs info
    {
    };
    if (statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::ok(); // nothing to go by: the write itself reports a full disk

    const auto available = static_cast<juce::uint64> (info.f_bavail) * static_cast<juce::uint64> (info.f_frsize);
    if (available >= bytes)
        return juce::Result::ok();

    return juce::Result::fail ("not enough space for " + target.given + ": it needs up to " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (bytes))
                               + ", and " + folder.getFullPathName() + " has " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (available)) + " free");
}
} // namespace zel::host
