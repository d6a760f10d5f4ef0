#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>

namespace zel::test
{
// A folder of its own for one test's files, removed with everything in it afterwards.
class ScratchFolder
{
public:
    // mkdtemp claims the name atomically: tests run in parallel processes, and a name merely
    // checked to be free can be taken by another one before it is created.
    ScratchFolder() : folder (createUniqueFolder()) {}

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Every file and folder inside, hidden ones included.
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

private:
    static juce::File createUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zelpad-test-XXXXXX").getFullPathName().toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a scratch folder from " + pattern);
        return juce::File (pattern);
    }

    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};
} // namespace zel::test
