/*
 * Works out where an output goes, and whether it can be written, before any rendering starts.
 * resolveOutputTarget follows links and then sorts the result into one of three cases. It is
 * either standard output, a device, FIFO or socket written in place, or a regular file made under
 * a temporary name in its folder and renamed over it. For a replaced file it records the mode and
 * owner, and each refusal names the text as given. isSameOutput tells whether two targets are one
 * file, and checkFreeSpace checks the folder where the file is staged.
 */
#include "tools/host/OutputTarget.h"

#include "tools/host/StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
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

juce::String lastSystemError()
{
    return std::strerror (errno);
}

size_t bytesOf (const juce::String& text)
{
    return text.getNumBytesAsUTF8();
}

// What a path longer than the system takes has too many bytes: one of its names, or the whole.
juce::String whyTooLong (const juce::String& path)
{
    for (const auto& name : juce::StringArray::fromTokens (path, "/", {}))
        if (bytesOf (name) > NAME_MAX)
            return "the name " + name.substring (0, 16) + "... is " + juce::String (bytesOf (name)) + " bytes long, and a name may have at most "
                + juce::String (NAME_MAX);
    // PATH_MAX counts the terminating null, so a path may have one byte fewer.
    return "its path is " + juce::String (bytesOf (path)) + " bytes long, and a path may have at most " + juce::String (PATH_MAX - 1);
}

// ".NAME.zelpad-XXXXXX", with NAME cut short (at a character's start) so that any name the file
// system takes as an output's still leaves room for the temporary one's additions.
std::string temporaryName (const std::string& name)
{
    const std::string prefix = ".", suffix = ".zelpad-XXXXXX";
    // With NAME_MAX 255, the stem keeps at most 255 - 1 - 14 = 240 bytes, so a 300-byte name gives
    // a 255-byte temporary name.
    auto length = std::min (name.size(), static_cast<size_t> (NAME_MAX) - prefix.size() - suffix.size());
    // Backs off while the cut would fall on a UTF-8 continuation byte (10xxxxxx), so no character
    // is split; when nothing is cut, there is no back-off.
    while (length > 0 && length < name.size() && (static_cast<unsigned char> (name[length]) & 0xc0) == 0x80)
        --length;
    return prefix + name.substr (0, length) + suffix;
}

// Follows links one at a time, so that a link to a name that does not exist yet still
// resolves to that name.
juce::Result followLinks (const juce::String& given, juce::String& resolved)
{
    // A relative name is taken from the working folder.
    auto current = juce::File::getCurrentWorkingDirectory().getChildFile (given);
    for (int hops = 0; hops < maximumLinks; ++hops)
    {
        struct stat info
        {
        };
        // A name that does not exist, or is not a link, ends the walk and becomes the result.
        if (lstat (current.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            resolved = current.getFullPathName();
            return juce::Result::ok();
        }
        char link[PATH_MAX];
        const auto length = readlink (current.getFullPathName().toRawUTF8(), link, sizeof (link));
        // readlink adds no null and truncates silently, so a length that fills the buffer is
        // treated as unreadable.
        if (length < 0 || length >= static_cast<ssize_t> (sizeof (link)))
            return juce::Result::fail (cannotWrite (given, "cannot read the link " + current.getFullPathName()));
        // A relative link target is read from the link's folder: in /tmp/a, out.wav pointing to
        // ../b/x.wav leads to /tmp/b/x.wav. An absolute target replaces the path.
        current = current.getParentDirectory().getChildFile (juce::String::fromUTF8 (link, static_cast<int> (length)));
    }
    return juce::Result::fail (cannotWrite (given, "too many levels of symbolic links"));
}
} // namespace

juce::File OutputTarget::workFolder() const
{
    // A replaced file is staged in its own folder so it can be renamed over the output; anything
    // else uses the system temporary folder.
    if (replaces)
        return juce::File (path).getParentDirectory();
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

juce::String OutputTarget::temporaryPattern() const
{
    // Standard output has no name of its own, so its temporary file gets a fixed stem.
    const auto stem = isStandardOutput ? std::string ("standard-output") : juce::File (path).getFileName().toStdString();
    return workFolder().getChildFile (juce::String::fromUTF8 (temporaryName (stem).c_str())).getFullPathName();
}

juce::Result resolveOutputTarget (const juce::String& given, const juce::String& contents, OutputTarget& target)
{
    // The target is reset first, so no field from an earlier call survives.
    target = {};
    target.given = given;

    if (given == "-")
    {
        target.isStandardOutput = true;
        target.replaces = false;
        if (standardOutputWasClosed())
            return juce::Result::fail ("cannot write to standard output: it is closed");
        if (isatty (STDOUT_FILENO))
            return juce::Result::fail ("will not write " + contents + " to a terminal: redirect standard output to a file or a pipe");
        return juce::Result::ok();
    }

    if (given.isEmpty())
        return juce::Result::fail ("an output needs a file name");

    if (const auto followed = followLinks (given, target.path); followed.failed())
        return followed;
    // The length is checked after links are followed, because a short name can lead to a long
    // path.
    if (bytesOf (target.path) >= PATH_MAX)
        return juce::Result::fail (cannotWrite (given, whyTooLong (target.path)));

    struct stat info
    {
    };
    if (stat (target.path.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return juce::Result::fail (cannotWrite (given, "it is a folder"));
        // Devices, FIFOs and sockets are written in place rather than replaced, and they skip the
        // folder checks.
        if (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode))
        {
            target.replaces = false;
            if (access (target.path.toRawUTF8(), W_OK) != 0)
                return juce::Result::fail (cannotWrite (given, lastSystemError()));
            return juce::Result::ok();
        }
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail (cannotWrite (given, "it is neither a file, a device, a FIFO nor a socket"));
        // Someone else's read-only file in a folder the user may write to stays theirs.
        if (access (target.path.toRawUTF8(), W_OK) != 0)
            return juce::Result::fail (cannotWrite (given, lastSystemError() + "; it is left as it was"));
        // 07777 keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
        // drops the file type bits.
        target.replacedFile = OutputTarget::ReplacedFile { info.st_mode & 07777u, info.st_uid, info.st_gid };
    }
    else if (errno == ENAMETOOLONG)
    {
        return juce::Result::fail (cannotWrite (given, whyTooLong (target.path)));
    }
    else if (errno != ENOENT)
    {
        // Any other failure ends here; only ENOENT, meaning a file still to be made, goes on to
        // the folder checks.
        return juce::Result::fail (cannotWrite (given, lastSystemError()));
    }

    const auto folder = juce::File (target.path).getParentDirectory().getFullPathName();
    struct stat folderInfo
    {
    };
    if (stat (folder.toRawUTF8(), &folderInfo) != 0)
        return juce::Result::fail (cannotWrite (given, "folder " + folder + (errno == ENOENT ? juce::String (" does not exist") : ": " + lastSystemError())));
    if (! S_ISDIR (folderInfo.st_mode))
        return juce::Result::fail (cannotWrite (given, folder + " is not a folder"));
    // The temporary file is made there, then renamed over the output.
    if (access (folder.toRawUTF8(), W_OK | X_OK) != 0)
        return juce::Result::fail (cannotWrite (given, "folder " + folder + ": " + lastSystemError()));

    const auto name = juce::File (target.path).getFileName();
    // pathconf gives the name limit of the folder's own file system, which may be below NAME_MAX.
    // A result of -1 or 0 skips the check.
    if (const auto longest = pathconf (folder.toRawUTF8(), _PC_NAME_MAX); longest > 0 && bytesOf (name) > static_cast<size_t> (longest))
        return juce::Result::fail (cannotWrite (given, "its name is " + juce::String (bytesOf (name)) + " bytes long, and the file system of " + folder + " takes at most " + juce::String (longest)));
    // The temporary name can add up to 15 bytes to the output's name, so its path is checked on
    // its own.
    if (bytesOf (target.temporaryPattern()) >= PATH_MAX)
        return juce::Result::fail (cannotWrite (given, "the path of its temporary file would be " + juce::String (bytesOf (target.temporaryPattern())) + " bytes long, and a path may have at most " + juce::String (PATH_MAX - 1)));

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
    // When both files exist, device and inode numbers decide, so hard links and different
    // spellings of one file count as the same. Otherwise the resolved paths are compared as text.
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

    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize, so 1000 blocks
    // of 4096 bytes make 4096000 bytes.
    const auto available = static_cast<juce::uint64> (info.f_bavail) * static_cast<juce::uint64> (info.f_frsize);
    if (available >= bytes)
        return juce::Result::ok();

    return juce::Result::fail ("not enough space for " + target.given + ": it needs up to " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (bytes))
                               + ", and " + folder.getFullPathName() + " has " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (available)) + " free");
}
} // namespace zel::host
