/*
 * Tests saving, loading, deleting, listing and stepping through user presets via the editor's
 * PresetBrowser, against the files UserPresets keeps in its folder. The fixture builds the editor
 * lazily and finds the browser by searching the component tree. It also offers helpers to set
 * every parameter, snapshot all values, write raw bytes under a preset name and take the
 * processor's state. HostLog turns gesture begins, changes and ends into letters, so their order
 * can be checked as one string.
 */
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PresetBrowser.h"
#include "plugin/UserPresets.h"
#include "plugin/VstPresetFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
// The order in which a host hears of gestures and changes.
class HostLog : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { events += 'c'; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events += 'b'; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events += 'e'; }

    // For example, one gesture on one parameter gives "bce".
    juce::String events;
};

// Every test runs with a scratch home, so the folder starts out missing.
class UserPresetTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE (UserPresets::folder().exists()) << "tests run with a scratch home"; }
    // Removes the preset folder's grandparent, so the next test's SetUp again finds no folder.
    void TearDown() override { UserPresets::folder().getParentDirectory().getParentDirectory().deleteRecursively(); }

    PresetBrowser& browser()
    {
        // The editor is made on first use and kept for the whole test, so each call returns the
        // same browser.
        if (editor == nullptr)
            editor.reset (processor.createEditorIfNeeded());
        return *findIn (*editor);
    }

    // Depth-first search of the component tree for the first PresetBrowser, returning nullptr when
    // there is none.
    static PresetBrowser* findIn (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<PresetBrowser*> (child))
                return found;
            if (auto* found = findIn (*child))
                return found;
        }
        return nullptr;
    }

    void setAll (float normalised)
    {
        // Each change is reported to listeners as an edit would be; in the first test, that is
        // what makes the box show " *" after the name.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (normalised);
    }

    std::vector<float> values()
    {
        std::vector<float> result;
        for (auto* parameter : processor.getParameters())
            result.push_back (parameter->getValue());
        return result;
    }

    void writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        // The folder is created first because SetUp guarantees it does not exist yet.
        ASSERT_TRUE (UserPresets::folder().createDirectory());
        const auto file = UserPresets::fileFor (name);
        // The framework deletes a file it is asked to fill with nothing.
        ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    juce::MemoryBlock stateOf (PadProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    PadProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (UserPresetTest, SaveThenLoadRestoresEveryValueExactlyAndTheBoxNamesIt)
{
    // Each parameter somewhere of its own, off the defaults.
    for (int i = 0; i < processor.getParameters().size(); ++i)
        processor.getParameters()[i]->setValueNotifyingHost (0.05f + 0.1f * static_cast<float> (i));
    // Compared exactly after the load, so each value must survive the file bit for bit.
    const auto saved = values();

    // Surrounding spaces are trimmed: the file and the box both use the name without them.
    ASSERT_TRUE (browser().saveUserPreset ("  Wide Choir ").wasOk());
    EXPECT_TRUE (UserPresets::fileFor ("Wide Choir").existsAsFile());
    EXPECT_EQ (browser().getBox().getText(), "Wide Choir");

    setAll (0.5f);
    EXPECT_EQ (browser().getBox().getText(), "Wide Choir *");
    // Loading a user preset must leave the program number the host sees unchanged.
    const auto programBefore = processor.getCurrentProgram();

    // One gesture for the host to undo: every parameter's begins, then the changes, then the ends.
    HostLog log;
    processor.addListener (&log);
    ASSERT_TRUE (browser().loadUserPreset ("Wide Choir").wasOk());
    processor.removeListener (&log);
    // The expected string assumes nine parameters: nine b, then nine c, then nine e.
    EXPECT_EQ (log.events, juce::String::repeatedString ("b", 9) + juce::String::repeatedString ("c", 9) + juce::String::repeatedString ("e", 9));
    EXPECT_EQ (values(), saved);
    EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    EXPECT_EQ (browser().getBox().getText(), "Wide Choir");
}

// What the editor writes is what a VST3 host (or zelpad) writes for the same state: the file
// zelpad 0.1.0 saved, byte for byte.
TEST_F (UserPresetTest, TheFileIsTheOneAVst3HostSavesForTheSameState)
{
    // The folder comes from the build setting ZELPAD_SAVED_STATES and holds a saved state plus the
    // preset file expected for it.
    const auto folder = juce::File (ZELPAD_SAVED_STATES);
    juce::MemoryBlock state, expected;
    ASSERT_TRUE (folder.getChildFile ("nine-values.state").loadFileAsData (state));
    ASSERT_TRUE (folder.getChildFile ("nine-values.vstpreset").loadFileAsData (expected));
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // Compared as whole byte blocks, so any difference anywhere in the file fails.
    EXPECT_EQ (UserPresets::toPresetFile (stateOf (processor)), expected);

    // And it reads back as the values it holds.
    writeFile ("From zelpad", expected);
    // Zeroing first means the comparison below can only pass if the load really set the values.
    setAll (0.0f);
    ASSERT_TRUE (browser().loadUserPreset ("From zelpad").wasOk());
    // A second processor given the same state directly supplies the values the file should load
    // to.
    PadProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    for (int i = 0; i < processor.getParameters().size(); ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), restored.getParameters()[i]->getValue()) << i;
}

TEST_F (UserPresetTest, NamesThatCannotBeFileNamesAreRefusedWithTheReason)
{
    struct Case
    {
        juce::String name;
        const char* reason; // empty when the name is fine
    };
    // 245 letters pass and 246 fail. 123 copies of a two-byte UTF-8 letter also make 246 bytes and
    // fail, so the limit is on encoded length, not characters.
    const Case cases[] {
        { "Pad", "" },
        { juce::String::fromUTF8 ("Nuit \u00e9toil\u00e9e \u2603"), "" },
        { juce::String::repeatedString ("a", 245), "" },
        { juce::String::repeatedString ("a", 246), "too long" },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\u00e9"), 123), "too long" },
        { "", "needs a name" },
        { "   ", "needs a name" },
        { "a/b", "\"/\"" },
        { "../escape", "\"/\"" },
        { "..", "start with \".\"" },
        { ".hidden", "start with \".\"" },
        { "tab\there", "control characters" },
        { juce::String::fromUTF8 ("bad\xff\xfeutf8", 9), "valid UTF-8" },
    };
    for (const auto& c : cases)
    {
        const auto saved = browser().saveUserPreset (c.name);
        // An accepted name must save and leave its file; a refused one passes only if the error
        // message contains the reason fragment.
        if (juce::String (c.reason).isEmpty())
        {
            EXPECT_TRUE (saved.wasOk()) << c.name << ": " << saved.getErrorMessage();
            EXPECT_TRUE (UserPresets::fileFor (c.name).existsAsFile()) << c.name;
        }
        else
        {
            EXPECT_TRUE (saved.getErrorMessage().contains (c.reason)) << c.name << ": " << saved.getErrorMessage();
        }
    }
    // Nothing was written outside the folder, and the folder holds the three good names only.
    EXPECT_FALSE (UserPresets::folder().getParentDirectory().getChildFile ("escape.vstpreset").exists());
    // The three accepted names: Pad, the accented one and the 245-letter one. No refused save may
    // leave a file behind.
    EXPECT_EQ (UserPresets::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST_F (UserPresetTest, SavingUnderAnExistingNameReplacesThatPreset)
{
    processor.getParameters()[0]->setValueNotifyingHost (0.2f);
    ASSERT_TRUE (browser().saveUserPreset ("Pad").wasOk());
    processor.getParameters()[0]->setValueNotifyingHost (0.7f);
    ASSERT_TRUE (browser().saveUserPreset ("Pad").wasOk());

    setAll (0.0f);
    ASSERT_TRUE (browser().loadUserPreset ("Pad").wasOk());
    // The later save wins, so the file holds 0.7.
    EXPECT_FLOAT_EQ (processor.getParameters()[0]->getValue(), 0.7f);
    // Still one entry: saving again replaced the file rather than adding another.
    EXPECT_EQ (UserPresets::list().size(), 1u);
}

TEST_F (UserPresetTest, DeleteRemovesOnlyThatFile)
{
    ASSERT_TRUE (browser().saveUserPreset ("Keep").wasOk());
    ASSERT_TRUE (browser().saveUserPreset ("Go").wasOk());
    ASSERT_TRUE (browser().deleteUserPreset ("Go").wasOk());
    EXPECT_FALSE (UserPresets::fileFor ("Go").exists());
    EXPECT_TRUE (UserPresets::fileFor ("Keep").existsAsFile());
    // Deleting again fails because the file is already gone.
    EXPECT_TRUE (browser().deleteUserPreset ("Go").failed());
}

// Files that are no presets of ours are listed with the reason, greyed, and never loaded.
TEST_F (UserPresetTest, EmptyDamagedAndForeignFilesAreListedWithTheReasonAndRefused)
{
    const auto good = UserPresets::toPresetFile (stateOf (processor));
    const auto goodText = std::string (static_cast<const char*> (good.getData()), good.getSize());
    // A well-formed preset carrying the good file's chunk but a different 32-character id in its
    // header.
    const auto foreign = VstPresetFormat::write ("0123456789ABCDEF0123456789ABCDEF", goodText.substr (VstPresetFormat::headerSize, goodText.size() - VstPresetFormat::headerSize - 44));

    writeFile ("Empty", {});
    writeFile ("Text", juce::MemoryBlock ("hello", 5));
    writeFile ("Cut short", juce::MemoryBlock (good.getData(), good.getSize() / 2));
    writeFile ("Foreign", juce::MemoryBlock (foreign.data(), foreign.size()));
    writeFile ("good", good);
    // The link is named Dangling and points at gone.vstpreset, which is never created.
    ASSERT_TRUE (UserPresets::folder().getChildFile ("gone.vstpreset").createSymbolicLink (UserPresets::fileFor ("Dangling"), false));
    // A name in another encoding, as a file copied from elsewhere may have: its bytes are not text.
    std::ofstream (UserPresets::folder().getFullPathName().toStdString() + "/bad\xff\xfeutf8.vstpreset", std::ios::binary) << goodText;

    struct Expected
    {
        const char* name;
        const char* problem;
    };
    // Expected in case-insensitive name order ("good" sits between "Foreign" and "Text"); only the
    // good file has an empty problem.
    const Expected expected[] {
        { "bad\xef\xbf\xbd\xef\xbf\xbdutf8", "its file name is not valid UTF-8" },
        { "Cut short", "damaged" },
        { "Dangling", "a link to a file that does not exist" },
        { "Empty", "empty" },
        { "Foreign", "another plug-in" },
        { "good", "" },
        { "Text", "not a VST3 preset" },
    };
    const auto listed = UserPresets::list();
    ASSERT_EQ (listed.size(), std::size (expected));
    for (size_t i = 0; i < listed.size(); ++i)
    {
        EXPECT_EQ (listed[i].name, juce::String::fromUTF8 (expected[i].name));
        // The first check enforces that a problem exists exactly when one is expected. The
        // contains check alone cannot, because an empty fragment is contained in any text.
        EXPECT_EQ (listed[i].problem.isEmpty(), juce::String (expected[i].problem).isEmpty()) << listed[i].name;
        EXPECT_TRUE (listed[i].problem.contains (juce::String::fromUTF8 (expected[i].problem))) << listed[i].name << ": " << listed[i].problem;
    }

    setAll (0.3f);
    const auto before = values();
    for (const auto* name : { "Empty", "Text", "Cut short", "Foreign", "Dangling" })
        EXPECT_TRUE (browser().loadUserPreset (name).failed()) << name;
    // Each refused load must leave every parameter at 0.3.
    EXPECT_EQ (values(), before);

    // In the box's menu, as it is filled when it opens: after the programs, sorted, the broken
    // ones greyed with their reason.
    auto& box = browser().getBox();
    // Called directly to fill the menu as opening the box does.
    box.onOpening();
    // Four programs, the seven listed files and two further items.
    ASSERT_EQ (box.getNumItems(), 4 + 7 + 2);
    for (size_t i = 0; i < listed.size(); ++i)
    {
        // User presets follow the four programs, at indexes 4 to 10.
        const auto index = 4 + static_cast<int> (i);
        EXPECT_TRUE (box.getItemText (index).startsWith (listed[i].name)) << box.getItemText (index);
        EXPECT_EQ (box.isItemEnabled (box.getItemId (index)), listed[i].problem.isEmpty()) << box.getItemText (index);
        if (listed[i].problem.isNotEmpty())
        {
            EXPECT_TRUE (box.getItemText (index).contains (listed[i].problem)) << box.getItemText (index);
        }
    }
}

// The arrows step through the programs, then the user's presets in the box's order, and wrap.
TEST_F (UserPresetTest, ArrowsStepThroughProgramsThenUserPresetsAndWrap)
{
    ASSERT_TRUE (browser().saveUserPreset ("beta").wasOk());
    // Saved as beta then Alpha but stepped Alpha first, so the arrows follow the sorted list, not
    // save order.
    ASSERT_TRUE (browser().saveUserPreset ("Alpha").wasOk());
    // A damaged file sits in the folder, yet the arrows skip it.
    writeFile ("Broken", juce::MemoryBlock ("x", 1));
    // Reloading the processor's own state leaves no chosen preset, so stepping starts from none.
    processor.setStateInformation (stateOf (processor).getData(), static_cast<int> (stateOf (processor).getSize()));
    ASSERT_EQ (processor.getChosenPreset(), nullptr);

    // Forward from no preset goes to the first program; after the last user preset it wraps back
    // to the first program.
    const juce::StringArray forward { "Living Pad", "Dark Choir", "Bright Halo", "Slow Breath", "Alpha", "beta", "Living Pad" };
    for (const auto& name : forward)
    {
        browser().step (1);
        EXPECT_EQ (browser().getBox().getText(), name);
    }
    // Back from the wrapped first program lands on the last user preset.
    const juce::StringArray backward { "beta", "Alpha", "Slow Breath" };
    for (const auto& name : backward)
    {
        browser().step (-1);
        EXPECT_EQ (browser().getBox().getText(), name);
    }

    // From no preset at all, back goes to the last one.
    processor.setStateInformation (stateOf (processor).getData(), static_cast<int> (stateOf (processor).getSize()));
    browser().step (-1);
    EXPECT_EQ (browser().getBox().getText(), "beta");
}
} // namespace
