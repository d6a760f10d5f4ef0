#pragma once

#include <csignal>
#include <functional>

namespace zel::standalone
{
// SIGINT, SIGTERM and SIGHUP (Ctrl+C, a session manager's logout, a closed terminal) call
// `onSignal` on the message thread, for as long as this lives. JUCE's own SIGINT handler would
// quit without saving the sound.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    std::function<void()> onSignal;
    int readEnd = -1;
    int writeEnd = -1;
    struct sigaction previousInterrupt
    {
    };
    struct sigaction previousTerminate
    {
    };
    struct sigaction previousHangUp
    {
    };
};
} // namespace zel::standalone
