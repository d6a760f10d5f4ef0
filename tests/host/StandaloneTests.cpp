#include "tests/host/PrivateXServer.h"
#include "tests/host/ScratchFolder.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// After JUCE and gtest: Xlib defines macros such as None and Bool that their headers use as names.
#include "tests/host/XConnection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 400;
const juce::Colour editorBackground { 0xff0c0c0e };

bool near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Generous: the app may be starting while another suite keeps both cores busy.
constexpr std::chrono::seconds startTimeout { 60 };
constexpr std::chrono::seconds quitTimeout { 30 };

bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

juce::String describeWaitStatus (int status)
{
    if (WIFEXITED (status))
        return "exited with code " + juce::String (WEXITSTATUS (status));
    if (WIFSIGNALED (status))
        return "killed by signal " + juce::String (WTERMSIG (status)) + " (" + juce::String (strsignal (WTERMSIG (status))) + ")";
    return "ended with wait status " + juce::String (status);
}

// How the app is started, besides its home: its arguments, changes to its environment, and
// where its standard error goes (with its standard output unless given a file of its own).
struct Launch
{
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment; // a value, or unset
    std::optional<juce::File> errors;
};

// The built app, started with a home folder of its own: JUCE's wrapper keeps its settings in
// ~/.config, and the tests must neither read nor change the user's.
class StandaloneApp
{
public:
    StandaloneApp (const juce::File& home, const juce::File& log, const Launch& launch = {})
    {
        // Unset, the XDG folders default to inside HOME; set, they would lead back to the user's.
        std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString() };
        const auto isChanged = [&] (const std::string& name) {
            return std::any_of (launch.environment.begin(), launch.environment.end(), [&] (const auto& change) { return change.first == name; });
        };
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string entry (*variable);
            const auto name = entry.substr (0, entry.find ('='));
            if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_CACHE_HOME" && name != "XDG_DATA_HOME" && name != "XDG_STATE_HOME" && ! isChanged (name))
                environment.push_back (entry);
        }
        for (const auto& [name, value] : launch.environment)
            if (value)
                environment.push_back (name + "=" + *value);

        std::vector<char*> environmentPointers;
        for (auto& entry : environment)
            environmentPointers.push_back (entry.data());
        environmentPointers.push_back (nullptr);

        std::string path (ZELPAD_STANDALONE_APP);
        auto arguments = launch.arguments;
        arguments.insert (arguments.begin(), path);
        std::vector<char*> argumentPointers;
        for (auto& argument : arguments)
            argumentPointers.push_back (argument.data());
        argumentPointers.push_back (nullptr);

        const auto logPath = log.getFullPathName().toStdString();
        const auto errorsPath = launch.errors ? launch.errors->getFullPathName().toStdString() : std::string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (launch.errors)
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        else
            posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addclose (&actions, STDIN_FILENO);

        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argumentPointers.data(), environmentPointers.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    // A test that fails half-way must not leave the app on the shared display.
    ~StandaloneApp()
    {
        if (isRunning())
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }

    bool isRunning()
    {
        if (! started() || status.has_value())
            return false;

        int result = 0;
        if (waitpid (pid, &result, WNOHANG) == pid)
            status = result;
        return ! status.has_value();
    }

    // How the app ended, if it ended by itself within `timeout`.
    std::optional<int> waitForExit (std::chrono::milliseconds timeout)
    {
        waitUntil ([this] { return ! isRunning(); }, timeout);
        return status;
    }

    void sendSignal (int signalNumber) const { kill (pid, signalNumber); }

private:
    pid_t pid = -1;
    std::optional<int> status;

    JUCE_DECLARE_NON_COPYABLE (StandaloneApp)
};

using zel::test::XConnection;

// Where the app keeps its settings for the user whose home is `home`.
juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/ZEL PAD.settings");
}

struct FileSnapshot
{
    explicit FileSnapshot (const juce::File& file)
        : exists (file.exists()), size (file.getSize()), modified (file.getLastModificationTime()) {}

    bool operator== (const FileSnapshot& other) const
    {
        return exists == other.exists && size == other.size && modified == other.modified;
    }

    bool exists;
    juce::int64 size;
    juce::Time modified;
};

// The plug-in's state as the app saved it in its settings; an invalid tree if it did not.
juce::ValueTree savedPluginState (const juce::File& settings)
{
    const auto xml = juce::parseXMLIfTagMatches (settings, "PROPERTIES");
    if (xml == nullptr)
        return {};

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") == "filterState")
        {
            juce::MemoryBlock data;
            if (! data.fromBase64Encoding (value->getStringAttribute ("val")))
                return {};
            return juce::ValueTree::readFromData (data.getData(), data.getSize());
        }
    }
    return {};
}

// Replaces the saved plug-in state in the app's settings file, as the app itself would store it.
bool storePluginState (const juce::File& settings, const juce::ValueTree& state)
{
    auto xml = juce::parseXMLIfTagMatches (settings, "PROPERTIES");
    if (xml == nullptr)
        return false;

    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            value->setAttribute ("val", stream.getMemoryBlock().toBase64Encoding());
    return xml->writeTo (settings);
}

// Where the editor is in a window of the given size: at the bottom, centred between the side borders.
juce::Rectangle<int> editorArea (int windowWidth, int windowHeight, double scale = 1.0)
{
    const auto width = juce::roundToInt (editorWidth * scale);
    const auto height = juce::roundToInt (editorHeight * scale);
    const auto border = (windowWidth - width) / 2;
    return { border, windowHeight - border - height, width, height };
}

// The app's window once it is on the screen at its size, the editor drawn at the bottom; nothing
// if it never got there. JUCE maps its window first and sizes it after, in steps: at 1 x 1 or
// 128 x 128, then without the notice above the editor, then with it.
std::optional<Window> waitForAppWindow (const XConnection& x, StandaloneApp& app, double scale = 1.0)
{
    std::optional<Window> settled;
    waitUntil ([&] {
        if (! app.isRunning())
            return true;
        const auto window = x.findWindow ("ZEL PAD", app.id());
        const auto attributes = window ? x.attributes (*window) : std::nullopt;
        if (! attributes || attributes->map_state != IsViewable || attributes->width < editorWidth * scale)
            return false;

        const auto inset = editorArea (attributes->width, attributes->height, scale).reduced (juce::roundToInt (4 * scale));
        for (const auto& corner : { inset.getTopLeft(), inset.getTopRight(), inset.getBottomLeft(), inset.getBottomRight() })
        {
            const auto colour = x.pixel (*window, corner);
            if (! colour || ! near (*colour, editorBackground))
                return false;
        }
        settled = window;
        return true;
    },
               startTimeout);
    return settled;
}

class StandaloneAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display; run the tests under scripts/with-display.sh";

        ASSERT_TRUE (home.createDirectory());
        ASSERT_TRUE (x.isOpen());
    }

    juce::String log() const { return "\napp output:\n" + logFile.loadFileAsString(); }

    std::optional<Window> waitForWindow (StandaloneApp& app) const { return waitForAppWindow (x, app); }

    // Closes the window as a window manager does when the user clicks its close button, and
    // requires the app to end by itself, cleanly.
    void closeAndExpectCleanExit (StandaloneApp& app, Window window) const
    {
        ASSERT_TRUE (x.acceptsDeleteWindow (window)) << "a window manager would kill the app instead of asking it to close";
        x.sendDeleteWindow (window);

        const auto status = app.waitForExit (quitTimeout);
        ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s after its window was closed; killed" << log();
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeWaitStatus (*status) << log();
    }

    zel::test::ScratchFolder scratch;
    const juce::File home = scratch.file ("home");
    const juce::File logFile = scratch.file ("app.log");
    const juce::File settings = settingsFileIn (home);
    XConnection x;
};

TEST_F (StandaloneAppTest, ShowsTheEditorAndQuitsWhenItsWindowIsClosed)
{
    const auto userSettings = settingsFileIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    const FileSnapshot userSettingsBefore (userSettings);

    StandaloneApp app (home, logFile);
    ASSERT_TRUE (app.started()) << ZELPAD_STANDALONE_APP;

    const auto window = waitForWindow (app);
    ASSERT_TRUE (app.isRunning()) << "ended while starting" << log();
    ASSERT_TRUE (window.has_value()) << "no mapped window titled ZEL PAD as wide as the editor" << log();

    const auto attributes = x.attributes (*window);
    ASSERT_TRUE (attributes.has_value());
    // The editor, plus JUCE's title bar with the Options button and a thin border.
    EXPECT_GE (attributes->width, editorWidth);
    EXPECT_LE (attributes->width, editorWidth + 20);
    EXPECT_GE (attributes->height, editorHeight + 20);
    EXPECT_LE (attributes->height, editorHeight + 60);

    // The editor sits at the bottom of the window, centred between the side borders.
    const auto border = (attributes->width - editorWidth) / 2;
    const juce::Rectangle<int> editor (border, attributes->height - border - editorHeight, editorWidth, editorHeight);
    const auto inset = editor.reduced (2);
    const std::vector<juce::Point<int>> corners { inset.getTopLeft(), inset.getTopRight(), inset.getBottomLeft(), inset.getBottomRight() };
    const auto showsEditorBackground = [&] (juce::Point<int> position) {
        const auto colour = x.pixel (*window, position);
        return colour && near (*colour, editorBackground);
    };
    waitUntil ([&] { return std::all_of (corners.begin(), corners.end(), showsEditorBackground); }, startTimeout);
    for (const auto& corner : corners)
        EXPECT_TRUE (showsEditorBackground (corner)) << "editor corner " << corner.toString() << " in a " << attributes->width << " x " << attributes->height << " window";
    const juce::Point<int> titleBar { attributes->width / 4, editor.getY() - 6 };
    EXPECT_FALSE (showsEditorBackground (titleBar)) << "the editor reaches into the title bar at " << titleBar.toString();

    closeAndExpectCleanExit (app, *window);

    const auto state = savedPluginState (settings);
    EXPECT_EQ (state.getType().toString().toStdString(), "PARAMETERS") << "the plug-in's state was not saved on closing" << log();
    EXPECT_TRUE (FileSnapshot (userSettings) == userSettingsBefore) << userSettings.getFullPathName() << " was touched";
}

TEST_F (StandaloneAppTest, RestoresTheSoundItSavedWhenStartedAgain)
{
    {
        StandaloneApp app (home, logFile);
        const auto window = waitForWindow (app);
        ASSERT_TRUE (window.has_value() && app.isRunning()) << log();
        closeAndExpectCleanExit (app, *window);
    }

    auto state = savedPluginState (settings);
    auto bright = state.getChildWithProperty ("id", "bright");
    ASSERT_TRUE (bright.isValid()) << state.toXmlString();
    ASSERT_NE (static_cast<float> (bright.getProperty ("value")), 0.2f);
    bright.setProperty ("value", 0.2f, nullptr);
    ASSERT_TRUE (storePluginState (settings, state));

    {
        StandaloneApp app (home, logFile);
        const auto window = waitForWindow (app);
        ASSERT_TRUE (window.has_value() && app.isRunning()) << log();
        closeAndExpectCleanExit (app, *window);
    }

    const auto restored = savedPluginState (settings);
    EXPECT_FLOAT_EQ (static_cast<float> (restored.getChildWithProperty ("id", "bright").getProperty ("value")), 0.2f) << restored.toXmlString();
}

// The window carries the app's icon, the packaging's SVG that the desktop's menu shows too.
TEST_F (StandaloneAppTest, ShowsTheAppIconOnItsWindow)
{
    StandaloneApp app (home, logFile);
    const auto window = waitForWindow (app);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << log();

    // The icon may follow the window's first mapping; a window manager picks up the change.
    waitUntil ([&] { return x.icon (*window).has_value(); }, startTimeout);
    const auto shown = x.icon (*window);
    ASSERT_TRUE (shown.has_value()) << "the window has no _NET_WM_ICON" << log();
    ASSERT_EQ (shown->width, shown->height);
    EXPECT_GE (shown->width, 48) << "too small for a dock or task switcher";

    const auto svg = juce::parseXML (juce::File (ZELPAD_APP_ICON_SVG));
    ASSERT_NE (svg, nullptr) << ZELPAD_APP_ICON_SVG;
    const auto drawable = juce::Drawable::createFromSVG (*svg);
    ASSERT_NE (drawable, nullptr);
    juce::Image expected (juce::Image::ARGB, shown->width, shown->height, true);
    {
        juce::Graphics g (expected);
        drawable->drawWithin (g, expected.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    // Fully transparent pixels have no colour to compare.
    int differing = 0;
    for (int row = 0; row < shown->height; ++row)
        for (int column = 0; column < shown->width; ++column)
        {
            const auto actual = shown->at (column, row);
            const auto wanted = expected.getPixelAt (column, row);
            if (std::abs (actual.getAlpha() - wanted.getAlpha()) > 3 || (wanted.getAlpha() > 0 && ! near (actual, wanted)))
                ++differing;
        }
    EXPECT_EQ (differing, 0) << "pixels of the window's icon that differ from " << ZELPAD_APP_ICON_SVG;

    closeAndExpectCleanExit (app, *window);
}

// Ctrl+C in the terminal that started it: JUCE's app quits through its normal shutdown.
TEST_F (StandaloneAppTest, QuitsCleanlyOnInterrupt)
{
    StandaloneApp app (home, logFile);
    const auto window = waitForWindow (app);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << log();

    app.sendSignal (SIGINT);
    const auto status = app.waitForExit (quitTimeout);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s after SIGINT; killed" << log();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeWaitStatus (*status) << log();

    // Only the app's own shutdown writes the window position.
    const auto xml = juce::parseXMLIfTagMatches (settings, "PROPERTIES");
    ASSERT_NE (xml, nullptr) << settings.getFullPathName() << log();
    EXPECT_NE (xml->getChildByAttribute ("name", "windowX"), nullptr) << xml->toString();
}

// A table's test, named by its row.
struct
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& test) const
    {
        return test.param.name;
    }
} constexpr caseNamed;

// The app run apart from the shared display, its standard output and error in files of their own.
class StandaloneSeparateStreamsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }

    // How the app ended, if it did within the time it may take to quit.
    std::optional<int> run (std::vector<std::string> arguments, std::optional<std::string> display)
    {
        StandaloneApp app (home, output, { std::move (arguments), { { "DISPLAY", std::move (display) } }, errors });
        if (! app.started())
            return std::nullopt;
        return app.waitForExit (quitTimeout);
    }

    juce::StringArray errorLines() const { return juce::StringArray::fromLines (errors.loadFileAsString().trimEnd()); }

    juce::String streams() const { return "\nstdout:\n" + output.loadFileAsString() + "\nstderr:\n" + errors.loadFileAsString(); }

    // Nothing in the home folder: no settings read back or written.
    bool homeIsEmpty() const { return juce::RangedDirectoryIterator (home, true, "*", juce::File::findFilesAndDirectories) == juce::RangedDirectoryIterator(); }

    zel::test::ScratchFolder scratch;
    const juce::File home = scratch.file ("home");
    const juce::File output = scratch.file ("stdout");
    const juce::File errors = scratch.file ("stderr");
};

struct CommandLineCase
{
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> printed; // on standard output, which a usage error leaves empty
    const char* complaint; // on standard error's one line, for a usage error
};

class StandaloneCommandLineTest : public StandaloneSeparateStreamsTest,
                                  public ::testing::WithParamInterface<CommandLineCase>
{
};

// Answered with no display and no sound: DISPLAY is unset.
TEST_P (StandaloneCommandLineTest, AnswersWithoutOpeningAWindow)
{
    const auto& expected = GetParam();
    const auto status = run (expected.arguments, std::nullopt);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s on; killed" << streams();
    ASSERT_TRUE (WIFEXITED (*status)) << describeWaitStatus (*status) << streams();
    EXPECT_EQ (WEXITSTATUS (*status), expected.exitCode) << streams();

    const auto printed = output.loadFileAsString();
    for (const auto& text : expected.printed)
        EXPECT_TRUE (printed.contains (text)) << "no \"" << text << "\"" << streams();

    if (expected.complaint == nullptr)
    {
        EXPECT_EQ (errors.loadFileAsString(), "");
    }
    else
    {
        EXPECT_EQ (printed, "");
        const auto lines = errorLines();
        ASSERT_EQ (lines.size(), 1) << streams();
        EXPECT_TRUE (lines[0].startsWith ("zelpad-standalone: ")) << lines[0];
        EXPECT_TRUE (lines[0].contains (expected.complaint)) << lines[0];
    }
    EXPECT_TRUE (homeIsEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Arguments,
    StandaloneCommandLineTest,
    ::testing::Values (
        CommandLineCase { "Help", { "--help" }, 0, { "Usage: zelpad-standalone", "pad synthesiser", "~/.config/ZEL PAD.settings", "--help", "--version", "--verbose", "DISPLAY" }, nullptr },
        CommandLineCase { "HelpAfterVerbose", { "--verbose", "--help" }, 0, { "Usage: zelpad-standalone" }, nullptr },
        CommandLineCase { "ShortHelp", { "-h" }, 0, { "Usage: zelpad-standalone" }, nullptr },
        CommandLineCase { "Version", { "--version" }, 0, { "zelpad-standalone " ZELPAD_VERSION ", the standalone app of ZEL PAD by ZEL Audio\n" }, nullptr },
        CommandLineCase { "UnknownOption", { "--fullscreen" }, 2, {}, "'--fullscreen'" },
        CommandLineCase { "UnknownOptionBeforeHelp", { "-x", "--help" }, 2, {}, "'-x'" },
        CommandLineCase { "Argument", { "song.mid" }, 2, {}, "'song.mid'" }),
    caseNamed);

// A display name no X server answers to on this machine.
std::string unansweredDisplay()
{
    for (int number = 500;; ++number)
    {
        const auto socket = juce::File ("/tmp/.X11-unix/X" + juce::String (number));
        const auto lock = juce::File ("/tmp/.X" + juce::String (number) + "-lock");
        if (! socket.exists() && ! lock.exists())
            return ":" + std::to_string (number);
    }
}

struct NoDisplayCase
{
    const char* name;
    bool displaySet;
};

class StandaloneNoDisplayTest : public StandaloneSeparateStreamsTest,
                                public ::testing::WithParamInterface<NoDisplayCase>
{
};

// Without a display there is no app to show: one line says why, and it ends at once.
TEST_P (StandaloneNoDisplayTest, SaysSoAndEnds)
{
    const auto status = run ({}, GetParam().displaySet ? std::optional<std::string> (unansweredDisplay()) : std::nullopt);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s on with no X display; killed" << streams();
    ASSERT_TRUE (WIFEXITED (*status)) << describeWaitStatus (*status) << streams();
    EXPECT_EQ (WEXITSTATUS (*status), 1) << streams();
    EXPECT_EQ (output.loadFileAsString(), "");
    const auto lines = errorLines();
    ASSERT_EQ (lines.size(), 1) << streams();
    EXPECT_TRUE (lines[0].startsWith ("zelpad-standalone: no X display: ")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("DISPLAY")) << lines[0];
    EXPECT_TRUE (homeIsEmpty());
}

INSTANTIATE_TEST_SUITE_P (Display, StandaloneNoDisplayTest, ::testing::Values (NoDisplayCase { "Unset", false }, NoDisplayCase { "NoServerThere", true }), caseNamed);

struct QuitSignal
{
    const char* name;
    int number;
};

class StandaloneQuitSignalTest : public StandaloneAppTest,
                                 public ::testing::WithParamInterface<QuitSignal>
{
};

// Ctrl+C, a session manager's logout and a closed terminal: each saves what closing the window
// saves, then the app ends cleanly.
TEST_P (StandaloneQuitSignalTest, SavesTheSettingsAndQuitsCleanly)
{
    StandaloneApp app (home, logFile);
    const auto window = waitForWindow (app);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << log();
    ASSERT_FALSE (settings.exists());

    app.sendSignal (GetParam().number);
    const auto status = app.waitForExit (quitTimeout);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s after " << GetParam().name << "; killed" << log();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeWaitStatus (*status) << log();

    const auto xml = juce::parseXMLIfTagMatches (settings, "PROPERTIES");
    ASSERT_NE (xml, nullptr) << settings.getFullPathName() << log();
    EXPECT_EQ (savedPluginState (settings).getType().toString().toStdString(), "PARAMETERS") << "the plug-in's state was not saved\n"
                                                                                             << xml->toString();
    for (const auto* name : { "audioSetup", "windowX", "windowY" })
        EXPECT_NE (xml->getChildByAttribute ("name", name), nullptr) << name << " was not saved\n"
                                                                     << xml->toString();
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneQuitSignalTest, ::testing::Values (QuitSignal { "SIGINT", SIGINT }, QuitSignal { "SIGTERM", SIGTERM }, QuitSignal { "SIGHUP", SIGHUP }), caseNamed);

// The notice the app shows between its title bar and the editor while no audio device is open.
const juce::Colour noticeBackground { 0xffe8b24c };
constexpr int noticeHeight = 30;
constexpr int noticeTextIndent = 10;
constexpr float noticeTextSize = 15.0f;
const juce::String noticeText = juce::CharPointer_UTF8 ("No audio output: no sound card could be opened. Choose one in Settings\xe2\x80\xa6");

// What the app finds to play through, whatever the machine has: with a sound card, ALSA's null
// device as the default (it opens and plays into nothing); without, an empty ALSA configuration.
// JACK finds no server either way.
std::vector<std::pair<std::string, std::optional<std::string>>> audioEnvironment (const juce::File& alsaConfiguration, bool soundCard)
{
    alsaConfiguration.replaceWithText (soundCard ? "pcm.!default {\n    type null\n}\n" : "");
    return { { "ALSA_CONFIG_PATH", alsaConfiguration.getFullPathName().toStdString() },
             { "JACK_DEFAULT_SERVER", "zelpad-test-no-server" } };
}

// The runs of columns in which something is drawn over `background`, left to right, leaving
// out the top and bottom rows; runs fewer than `gap` columns apart are one.
std::vector<juce::Range<int>> inkedRuns (const juce::Image& image, juce::Colour background, int gap)
{
    constexpr int edge = 3;
    constexpr int tolerance = 40;
    std::vector<juce::Range<int>> runs;
    for (int column = 0; column < image.getWidth(); ++column)
    {
        bool inked = false;
        for (int row = edge; row < image.getHeight() - edge && ! inked; ++row)
            inked = ! near (image.getPixelAt (column, row), background, tolerance);
        if (! inked)
            continue;
        if (! runs.empty() && column - runs.back().getEnd() < gap)
            runs.back().setEnd (column + 1);
        else
            runs.emplace_back (column, column + 1);
    }
    return runs;
}

struct AudioCase
{
    const char* name;
    bool soundCard;
};

class StandaloneNoticeTest : public StandaloneAppTest,
                             public ::testing::WithParamInterface<AudioCase>
{
};

// Where the notice is in a window of the given size: between the title bar and the editor, as
// wide as the editor.
juce::Rectangle<int> noticeArea (const XWindowAttributes& window)
{
    const auto editor = editorArea (window.width, window.height);
    return editor.withY (editor.getY() - noticeHeight).withHeight (noticeHeight);
}

TEST_P (StandaloneNoticeTest, SaysWhyNothingSoundsOnlyWhileNoDeviceIsOpen)
{
    StandaloneApp app (home, logFile, { {}, audioEnvironment (scratch.file ("alsa.conf"), GetParam().soundCard), {} });
    const auto window = waitForWindow (app);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << log();

    const auto attributes = x.attributes (*window);
    ASSERT_TRUE (attributes.has_value());
    const auto notice = noticeArea (*attributes);
    const auto size = juce::String (attributes->width) + " x " + juce::String (attributes->height);

    if (GetParam().soundCard)
    {
        EXPECT_LT (notice.getY(), 0) << "room for a notice above the editor in a " << size << " window" << log();
        closeAndExpectCleanExit (app, *window);
        return;
    }

    ASSERT_GE (notice.getY(), 16) << "no room for a notice below the title bar in a " << size << " window" << log();
    const auto showsNotice = [&] {
        const auto colour = x.pixel (*window, notice.getTopLeft().translated (2, 2));
        return colour && near (*colour, noticeBackground);
    };
    waitUntil (showsNotice, startTimeout);
    ASSERT_TRUE (showsNotice()) << "no notice above the editor" << log();

    // One line of text at its left, at the size it is set in, then the settings button.
    const auto shown = x.capture (*window, notice);
    ASSERT_TRUE (shown.isValid());
    const auto runs = inkedRuns (shown, noticeBackground, 24);
    ASSERT_EQ (runs.size(), 2u) << "expected the text and the button";
    const auto expectedTextWidth = juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (noticeTextSize)), noticeText);
    EXPECT_NEAR (runs[0].getStart(), noticeTextIndent, 3);
    EXPECT_NEAR (runs[0].getLength(), expectedTextWidth, 5) << "the text drawn is not \"" << noticeText << "\" at " << noticeTextSize << " px";
    EXPECT_GE (runs[1].getLength(), 60) << "no settings button at the notice's right";
    EXPECT_GE (runs[1].getEnd(), editorWidth - 10);

    closeAndExpectCleanExit (app, *window);
}

INSTANTIATE_TEST_SUITE_P (Audio, StandaloneNoticeTest, ::testing::Values (AudioCase { "NoSoundCard", false }, AudioCase { "SoundCard", true }), caseNamed);

struct MessagesCase
{
    const char* name;
    std::vector<std::string> arguments;
    bool librariesHeard; // ALSA's and JACK's own messages on standard error
};

class StandaloneMessagesTest : public StandaloneAppTest,
                               public ::testing::WithParamInterface<MessagesCase>
{
};

// A clean start and quit with no sound card: the app has nothing to say on standard error, and
// ALSA and JACK, which find no MIDI sequencer and no server, say so only when asked to.
TEST_P (StandaloneMessagesTest, StandardErrorHoldsOnlyWhatWasAskedFor)
{
    const auto errors = scratch.file ("stderr");
    StandaloneApp app (home, logFile, { GetParam().arguments, audioEnvironment (scratch.file ("alsa.conf"), false), errors });
    const auto window = waitForWindow (app);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << log() << "\nstderr:\n"
                                                        << errors.loadFileAsString();
    closeAndExpectCleanExit (app, *window);

    const auto printed = errors.loadFileAsString();
    if (GetParam().librariesHeard)
        EXPECT_TRUE (printed.contains ("ALSA lib")) << printed;
    else
        EXPECT_EQ (printed, "");
    EXPECT_EQ (logFile.loadFileAsString(), "");
}

INSTANTIATE_TEST_SUITE_P (Start,
                          StandaloneMessagesTest,
                          ::testing::Values (MessagesCase { "Quiet", {}, false }, MessagesCase { "Verbose", { "--verbose" }, true }),
                          caseNamed);

// The notice's button opens JUCE's audio settings, and a quit signal still ends the app with the
// dialog open.
TEST_F (StandaloneAppTest, TheNoticeOpensTheAudioSettings)
{
    StandaloneApp app (home, logFile, { {}, audioEnvironment (scratch.file ("alsa.conf"), false), {} });
    const auto window = waitForWindow (app);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << log();

    const auto attributes = x.attributes (*window);
    ASSERT_TRUE (attributes.has_value());
    const auto notice = noticeArea (*attributes);
    ASSERT_TRUE (waitUntil ([&] {
        const auto colour = x.pixel (*window, notice.getTopLeft().translated (2, 2));
        return colour && near (*colour, noticeBackground);
    },
                            startTimeout))
        << "no notice above the editor" << log();

    const auto button = notice.getTopRight().translated (-40, noticeHeight / 2);
    x.click (*window, button);
    std::optional<Window> dialog;
    waitUntil ([&] {
        dialog = x.findWindow ("Audio/MIDI Settings", app.id());
        return dialog.has_value();
    },
               startTimeout);
    ASSERT_TRUE (dialog.has_value()) << "no Audio/MIDI Settings window after a click on " << button.toString() << log();

    app.sendSignal (SIGTERM);
    const auto status = app.waitForExit (quitTimeout);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s after SIGTERM with the settings open; killed" << log();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeWaitStatus (*status) << log();
    EXPECT_EQ (savedPluginState (settings).getType().toString().toStdString(), "PARAMETERS") << log();
}

using zel::test::PrivateXServer;

struct ScaleCase
{
    const char* name;
    std::optional<int> dpi; // Xft.dpi among the server's resources
    int windowScalingFactor; // Gdk/WindowScalingFactor in XSETTINGS, applied by JUCE; 0 for none
    double expectedScale;
};

// Sets the desktop's scale on the server as desktops do: Xft.dpi in RESOURCE_MANAGER on the root
// window (what xrdb writes, and KDE and GNOME), and an XSETTINGS manager owning _XSETTINGS_S0.
// JUCE reads XSETTINGS' scale for the displays RandR lists once a window manager has published
// the work area.
void setDesktopScale (const XConnection& x, const ScaleCase& scale)
{
    auto* display = x.handle();
    const auto root = DefaultRootWindow (display);

    // A bare server has none of the window manager's atoms, and JUCE fails on the first it looks up.
    for (const auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, atom, False);

    if (scale.dpi)
    {
        const auto resources = "Xft.dpi:\t" + std::to_string (*scale.dpi) + "\n";
        XChangeProperty (display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*> (resources.data()), static_cast<int> (resources.size()));
    }

    if (scale.windowScalingFactor > 0)
    {
        const long workArea[] { 0, 0, DisplayWidth (display, 0), DisplayHeight (display, 0) };
        XChangeProperty (display, root, XInternAtom (display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (workArea), 4);

        // Little-endian: byte order, padding, serial, one setting; then the integer setting:
        // type, padding, name length, name padded to four bytes, its serial and its value.
        const std::string name = "Gdk/WindowScalingFactor";
        std::vector<unsigned char> data { 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };
        const auto add32 = [&] (juce::uint32 value) {
            for (int shift = 0; shift < 32; shift += 8)
                data.push_back (static_cast<unsigned char> (value >> shift));
        };
        data.insert (data.end(), { 0, 0, static_cast<unsigned char> (name.size()), 0 });
        data.insert (data.end(), name.begin(), name.end());
        data.resize ((data.size() + 3) & ~size_t (3), 0);
        add32 (1);
        add32 (static_cast<juce::uint32> (scale.windowScalingFactor));

        const auto owner = XCreateSimpleWindow (display, root, 0, 0, 1, 1, 0, 0, 0);
        const auto settingsAtom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        XChangeProperty (display, owner, settingsAtom, settingsAtom, 8, PropModeReplace, data.data(), static_cast<int> (data.size()));
        XSetSelectionOwner (display, XInternAtom (display, "_XSETTINGS_S0", False), owner, CurrentTime);
    }
    XSync (display, False);
}

class StandaloneScaleTest : public StandaloneSeparateStreamsTest,
                            public ::testing::WithParamInterface<ScaleCase>
{
};

// The window at the desktop's scale: the editor's 720 x 400 and JUCE's title bar and border, all
// scaled, and never scaled twice.
TEST_P (StandaloneScaleTest, WindowFollowsTheDesktopScale)
{
    // Large enough for the window at three times its size.
    const PrivateXServer server ("2400x1600");
    ASSERT_FALSE (server.name().empty()) << "Xvfb did not start";
    const XConnection x (server.name().c_str());
    ASSERT_TRUE (x.isOpen()) << server.name();
    setDesktopScale (x, GetParam());

    auto environment = audioEnvironment (scratch.file ("alsa.conf"), true);
    environment.emplace_back ("DISPLAY", server.name());
    StandaloneApp app (home, output, { {}, environment, errors });
    const auto scale = GetParam().expectedScale;
    const auto window = waitForAppWindow (x, app, scale);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << "no window with the editor at " << scale << " times its size" << streams();

    const auto attributes = x.attributes (*window);
    ASSERT_TRUE (attributes.has_value());
    EXPECT_GE (attributes->width, std::floor (editorWidth * scale)) << streams();
    EXPECT_LE (attributes->width, std::ceil ((editorWidth + 20) * scale)) << streams();
    EXPECT_GE (attributes->height, std::floor ((editorHeight + 20) * scale)) << streams();
    EXPECT_LE (attributes->height, std::ceil ((editorHeight + 60) * scale)) << streams();

    x.sendDeleteWindow (*window);
    const auto status = app.waitForExit (quitTimeout);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s after its window was closed; killed" << streams();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeWaitStatus (*status) << streams();
}

INSTANTIATE_TEST_SUITE_P (
    Desktop,
    StandaloneScaleTest,
    ::testing::Values (
        ScaleCase { "NoResource", std::nullopt, 0, 1.0 },
        ScaleCase { "Dpi72", 72, 0, 1.0 },
        ScaleCase { "Dpi144", 144, 0, 1.5 },
        ScaleCase { "Dpi192", 192, 0, 2.0 },
        ScaleCase { "Dpi480", 480, 0, 3.0 },
        ScaleCase { "ScaledByJuceAlone", std::nullopt, 2, 2.0 },
        ScaleCase { "Dpi192ScaledByJuce", 192, 2, 2.0 },
        ScaleCase { "Dpi288ScaledByJuce", 288, 2, 3.0 }),
    caseNamed);

struct SmallScreenCase
{
    const char* name;
    const char* screen; // WIDTHxHEIGHT
    std::optional<int> dpi; // Xft.dpi among the server's resources
    int keptZoom;
    double expectedScale; // the editor's in the window: the app's scale times the zoom it opens at
};

class StandaloneSmallScreenTest : public StandaloneSeparateStreamsTest,
                                  public ::testing::WithParamInterface<SmallScreenCase>
{
};

// The window opens wholly on the screen: at the largest zoom up to the kept one that fits, and
// where even 100 % does not fit at the desktop's scale, at the app's largest scale that does
// (in whole percent). The kept zoom stays for a larger screen.
TEST_P (StandaloneSmallScreenTest, OpensWhollyOnTheScreen)
{
    const auto& screenCase = GetParam();
    const PrivateXServer server (screenCase.screen);
    ASSERT_FALSE (server.name().empty()) << "Xvfb did not start";
    const XConnection x (server.name().c_str());
    ASSERT_TRUE (x.isOpen()) << server.name();
    setDesktopScale (x, { screenCase.name, screenCase.dpi, 0, 1.0 });

    const auto keptZoom = home.getChildFile (".config/ZEL PAD/editor.settings");
    const auto kept = "<ZELPAD_EDITOR zoom=\"" + juce::String (screenCase.keptZoom) + "\"/>";
    ASSERT_TRUE (keptZoom.getParentDirectory().createDirectory() && keptZoom.replaceWithText (kept));

    auto environment = audioEnvironment (scratch.file ("alsa.conf"), false);
    environment.emplace_back ("DISPLAY", server.name());
    StandaloneApp app (home, output, { {}, environment, errors });
    const auto scale = screenCase.expectedScale;
    const auto window = waitForAppWindow (x, app, scale);
    ASSERT_TRUE (window.has_value() && app.isRunning()) << "no window with the editor at " << scale << " times its size" << streams();

    const auto area = x.areaOnScreen (*window);
    ASSERT_TRUE (area.has_value());
    EXPECT_TRUE (x.screen().contains (*area)) << area->toString() << " on a " << screenCase.screen << " screen";
    EXPECT_GE (area->getWidth(), std::floor (editorWidth * scale)) << area->toString();
    EXPECT_LE (area->getWidth(), std::ceil ((editorWidth + 20) * scale)) << area->toString();

    x.sendDeleteWindow (*window);
    const auto status = app.waitForExit (quitTimeout);
    ASSERT_TRUE (status.has_value()) << "still running " << quitTimeout.count() << " s after its window was closed; killed" << streams();
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describeWaitStatus (*status) << streams();
    EXPECT_EQ (keptZoom.loadFileAsString().trim(), kept);
}

INSTANTIATE_TEST_SUITE_P (
    Screens,
    StandaloneSmallScreenTest,
    ::testing::Values (
        SmallScreenCase { "KeptZoomFits", "1280x1024", std::nullopt, 150, 1.5 },
        SmallScreenCase { "KeptZoomTooLarge", "1280x1024", std::nullopt, 200, 1.75 },
        SmallScreenCase { "DesktopScaleFits", "1920x1200", 192, 100, 2.0 },
        SmallScreenCase { "DesktopScaleAndKeptZoomTooLarge", "1920x1200", 192, 150, 2.5 },
        SmallScreenCase { "DesktopScaleTooLarge", "1280x1024", 192, 100, 1.77 }),
    caseNamed);
} // namespace
