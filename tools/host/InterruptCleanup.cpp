/*
 * Keeps up to four temporary paths in fixed slots, which a signal handler deletes before ending
 * the process.
 */
#include "tools/host/InterruptCleanup.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace zel::host
{
namespace
{
// The handler may only touch these: fixed storage, no allocation, no locks.
constexpr size_t maximumPathLength = 4096;
struct Slot
{
    std::atomic<bool> inUse { false };
    char path[maximumPathLength] {};
};
std::array<Slot, 4> slots;

extern "C" void removeTemporariesAndExit (int signalNumber)
{
    for (auto& slot : slots)
        if (slot.inUse.load())
            unlink (slot.path);

    // _exit is used because, unlike exit, it may be called from a signal handler.
    _exit (128 + signalNumber);
}
} // namespace

void installInterruptCleanup()
{
    struct sigaction action
    {
    };
    action.sa_handler = removeTemporariesAndExit;
    sigemptyset (&action.sa_mask);
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        sigaction (signalNumber, &action, nullptr);
}

bool removeOnInterrupt (const char* path)
{
    // The path and its terminating null must fit in a 4096-byte slot.
    if (std::strlen (path) >= maximumPathLength)
        return false;

    for (auto& slot : slots)
    {
        if (slot.inUse.load())
            continue;
        // The path is copied before inUse is set, so the handler never reads a slot that is still
        // being filled.
        std::strcpy (slot.path, path);
        slot.inUse.store (true);
        return true;
    }
    return false;
}

void keepOnInterrupt (const char* path)
{
    for (auto& slot : slots)
        if (slot.inUse.load() && std::strcmp (slot.path, path) == 0)
            slot.inUse.store (false);
}
} // namespace zel::host
