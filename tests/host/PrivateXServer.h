#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zel::test
{
// An Xvfb server of a test's own, with a screen of the size it needs: what is set on it
// (resources, XSETTINGS) reaches no other test, and the size is the test's to choose.
class PrivateXServer
{
public:
    // screenSize: WIDTHxHEIGHT in pixels.
    explicit PrivateXServer (const std::string& screenSize)
    {
        int ready[2] {};
        if (pipe2 (ready, O_CLOEXEC) != 0)
            return;

        // -displayfd: the server takes a free display itself and writes its number when it
        // accepts connections. -noreset: it keeps what is set on it when the test's connection
        // is its only client and closes.
        std::vector<std::string> arguments { "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screenSize + "x24" };
        std::vector<char*> argumentPointers;
        for (auto& argument : arguments)
            argumentPointers.push_back (argument.data());
        argumentPointers.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, ready[1], 3);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, argumentPointers.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        close (ready[1]);

        // Generous: the server may be starting while another suite keeps both cores busy.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (pid > 0 && std::chrono::steady_clock::now() < deadline)
        {
            pollfd readable { ready[0], POLLIN, 0 };
            if (poll (&readable, 1, 100) <= 0)
                continue;
            char c = 0;
            if (read (ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close (ready[0]);
        if (! number.empty())
            displayName = ":" + number;
    }

    ~PrivateXServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    // Empty if the server did not start.
    const std::string& name() const { return displayName; }

private:
    pid_t pid = -1;
    std::string displayName;

    JUCE_DECLARE_NON_COPYABLE (PrivateXServer)
};
} // namespace zel::test
