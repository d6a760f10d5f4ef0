#include "tests/host/BuiltArtefacts.h"

namespace zel::test
{
juce::File builtBundle()
{
    // The module binary sits in <bundle>/Contents/x86_64-linux.
    return juce::File (ZELPAD_TEST_MODULE_DIR).getParentDirectory().getParentDirectory();
}

juce::File builtLv2Bundle()
{
    return juce::File (ZELPAD_TEST_LV2_BUNDLE);
}

juce::File zelpadExecutable()
{
    return juce::File (ZELPAD_TEST_CLI);
}
} // namespace zel::test
