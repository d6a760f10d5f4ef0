#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zel::host
{
// Where an output goes, found before any work starts. A symbolic link is followed: its target
// is replaced and the link kept. A regular file (or a new name) is replaced atomically. A
// character device, a FIFO or a socket, and "-" for standard output, is written into.
struct OutputTarget
{
    juce::String given;
    juce::String path; // links resolved; empty for standard output
    bool replaces = true;
    bool isStandardOutput = false;

    // A file being replaced: the new one takes its permissions, and its owner and group where the
    // process may set them.
    struct ReplacedFile
    {
        unsigned mode = 0;
        unsigned owner = 0, group = 0;
    };
    std::optional<ReplacedFile> replacedFile;

    // The folder where the output is prepared before it is moved or copied into place.
    juce::File workFolder() const;

    // The path of the temporary file it is prepared in, for mkstemp: ".NAME.zelpad-XXXXXX" in the
    // work folder.
    juce::String temporaryPattern() const;
};

// Fails with one line naming the output and why when it cannot be written: a folder, a file the
// user may not write, a folder missing or not writable, a name or path longer than the system
// takes (the temporary file's included), links that go round in a circle, or standard output
// closed or a terminal (`contents` says what would go there: "audio", "a picture").
juce::Result resolveOutputTarget (const juce::String& given, const juce::String& contents, OutputTarget& target);

// True when both name the same file once links are resolved.
bool isSameOutput (const OutputTarget& a, const OutputTarget& b);

// Fails when the file system of the work folder has fewer than `bytes` free.
juce::Result checkFreeSpace (const OutputTarget& target, juce::uint64 bytes);
} // namespace zel::host
