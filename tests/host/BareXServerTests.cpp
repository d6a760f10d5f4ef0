#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Plain xvfb-run: an X server with no window manager and none of its atoms, as CI machines
// have; -a takes a free display, so this needs no lock on the shared one.
TEST (BareXServerTest, ScreenshotWorksUnderPlainXvfbRun)
{
    const zel::test::ScratchFolder scratch;
    const auto output = scratch.file ("editor.png");
    const auto errors = scratch.file ("errors.txt");

    juce::ChildProcess process;
    ASSERT_TRUE (process.start ({ "/bin/sh", "-c", "exec env -u DISPLAY xvfb-run -a \"$0\" screenshot --plugin \"$1\" --note 60:100 --out \"$2\" 2>\"$3\"",
                                  zel::test::zelpadExecutable().getFullPathName(), zel::test::builtBundle().getFullPathName(),
                                  output.getFullPathName(), errors.getFullPathName() }));
    ASSERT_TRUE (process.waitForProcessToFinish (120000));

    EXPECT_EQ (process.getExitCode(), 0u) << errors.loadFileAsString();
    EXPECT_EQ (errors.loadFileAsString(), "");
    const auto image = juce::ImageFileFormat::loadFrom (output);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 720);
    EXPECT_EQ (image.getHeight(), 400);
}
} // namespace
