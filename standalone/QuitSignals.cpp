#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zel::standalone
{
namespace
{
// A handler may only write to a pipe: the message thread wakes on its other end.
std::atomic<int> signalPipe { -1 };

extern "C" void forwardQuitSignal (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (signalPipe.load(), &byte, 1);
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback)
    : onSignal (std::move (callback))
{
    int ends[2] {};
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe.store (writeEnd);

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd) {
        char bytes[16];
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {
        }
        onSignal();
    });

    struct sigaction action
    {
    };
    action.sa_handler = forwardQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, &previousInterrupt);
    sigaction (SIGTERM, &action, &previousTerminate);
    sigaction (SIGHUP, &action, &previousHangUp);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    // The handlers go before the pipe, which a late signal would otherwise write to closed.
    sigaction (SIGINT, &previousInterrupt, nullptr);
    sigaction (SIGTERM, &previousTerminate, nullptr);
    sigaction (SIGHUP, &previousHangUp, nullptr);
    signalPipe.store (-1);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}
} // namespace zel::standalone
