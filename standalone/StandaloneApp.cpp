// The standalone app: JUCE's own standalone application, plus the app's icon on its window, a
// command line, a clear end without an X display, saving on SIGTERM and SIGHUP as on Ctrl+C, a
// notice while no audio device is open, the desktop's scale, and quiet sound libraries. JUCE's
// application class is final, so this one stands in for it (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP)
// and otherwise keeps its behaviour: the same settings file, window, audio and MIDI set-up and
// saving on quit.
#include "standalone/AppIcon.h"
#include "standalone/AppWindow.h"
#include "standalone/AudioLibraryMessages.h"
#include "standalone/CommandLine.h"
#include "standalone/QuitSignals.h"
#include "standalone/XDesktop.h"

#include <iostream>

namespace zel::standalone
{
namespace
{
// Large enough for a dock or task switcher; window managers scale it down themselves.
constexpr int windowIconSize = 128;
constexpr int titleBarIconSize = 32;

constexpr int exitNoDisplay = 1;
constexpr int exitUsage = 2;

// JUCE may already have scaled the display (XSETTINGS' Gdk/WindowScalingFactor); only what the
// desktop asks beyond that is added, in this app only: a plug-in follows its host.
void followDesktopScale (double desktopScale)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto extra = desktopScale / (display != nullptr ? display->scale : 1.0);
    if (extra > 1.0)
        juce::Desktop::getInstance().setGlobalScaleFactor (static_cast<float> (extra));
}

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto commandLine = parseCommandLine (getCommandLineParameterArray());
        switch (commandLine.action)
        {
            case CommandLine::Action::printHelp:
                std::cout << helpText() << std::flush;
                quit();
                return;
            case CommandLine::Action::printVersion:
                std::cout << versionText() << std::flush;
                quit();
                return;
            case CommandLine::Action::usageError:
                fail (exitUsage, commandLine.problem);
                return;
            case CommandLine::Action::run:
                break;
        }

        // Without a display JUCE would run on with no window, silently, for ever.
        const auto desktop = probeXDesktop();
        if (desktop.problem.isNotEmpty())
        {
            fail (exitNoDisplay, desktop.problem);
            return;
        }
        // JUCE loads the X libraries itself, and more of them than Xlib alone.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            fail (exitNoDisplay, "no X display: JUCE could not use DISPLAY '" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) + "'");
            return;
        }
        followDesktopScale (desktop.scale);
        if (! commandLine.verbose)
            silenceAudioLibraries();

        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        mainWindow = std::make_unique<AppWindow> (getApplicationName(),
                                                  juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                  std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false));
        mainWindow->setIcon (appIcon (titleBarIconSize));
        if (auto* peer = mainWindow->getPeer())
            peer->setIcon (appIcon (windowIconSize));
        mainWindow->fitOnScreen();
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        quitSignals = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A dialog still open (the audio settings) is closed first, then the quit is asked again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    void fail (int exitCode, const juce::String& problem)
    {
        std::cerr << "zelpad-standalone: " << problem << std::endl;
        setApplicationReturnValue (exitCode);
        quit();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<AppWindow> mainWindow;
};
} // namespace
} // namespace zel::standalone

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new zel::standalone::StandaloneApp();
}
