/*
 * Keeps the editor's zoom step in an XML file in the user's configuration folder. load() and
 * save() both find that file through settingsFile(), and both accept only values that isStep()
 * finds among the steps. A missing, unreadable or hand-edited file therefore falls back to the
 * first step.
 */
#include "plugin/EditorZoom.h"

#include <algorithm>

namespace EditorZoom
{
namespace
{
constexpr const char* zoomKey = "zoom";
} // namespace

juce::File settingsFile()
{
    // The framework's own lookup reads only user-dirs.dirs, not the variable.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An empty or relative value is passed over, since XDG allows only an absolute path there.
    const auto folder = juce::File::isAbsolutePath (configured) ? juce::File (configured) : juce::File ("~/.config");
    return folder.getChildFile ("ZEL PAD").getChildFile ("editor.settings");
}

bool isStep (int percent) { return std::find (percents.begin(), percents.end(), percent) != percents.end(); }

int load()
{
    const auto file = settingsFile();
    if (! file.existsAsFile())
        return percents.front();

    // Any failure, whether unparsable XML or a missing attribute, ends in the first step.
    const auto xml = juce::parseXML (file);
    const auto percent = xml != nullptr ? xml->getIntAttribute (zoomKey, percents.front()) : percents.front();
    return isStep (percent) ? percent : percents.front();
}

bool save (int percent)
{
    if (! isStep (percent))
        return false;

    const auto file = settingsFile();
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement xml ("ZELPAD_EDITOR");
    xml.setAttribute (zoomKey, percent);
    return xml.writeTo (file);
}
} // namespace EditorZoom
