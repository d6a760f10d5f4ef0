/*
 * Checks that an output file can be written, and writes a whole file atomically through a hidden
 * temporary file beside it.
 */
#include "tools/host/OutputFile.h"

namespace zel::host
{
juce::Result checkWritable (const juce::File& target)
{
    const auto path = target.getFullPathName();
    const auto folder = target.getParentDirectory();

    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + path + ": it is a folder");
    if (! folder.isDirectory())
        return juce::Result::fail ("cannot write " + path + ": folder " + folder.getFullPathName() + " does not exist");
    if (! folder.hasWriteAccess())
        return juce::Result::fail ("cannot write " + path + ": folder " + folder.getFullPathName() + " is not writable");

    return juce::Result::ok();
}

juce::Result writeAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    if (const auto writable = checkWritable (target); writable.failed())
        return writable;

    // The temporary file lies in the target's folder, so the final rename stays on one file
    // system. Returning early lets the TemporaryFile delete it.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The stream is closed at the end of this scope, before the rename.
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! stream.write (data.getData(), data.getSize()))
            return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());

        // flush pushes out buffered bytes, and any error it meets shows only in the status checked
        // next.
        stream.flush();
        if (stream.getStatus().failed())
            return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}
} // namespace zel::host
