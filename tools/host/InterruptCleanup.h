#pragma once

namespace zel::host
{
// SIGINT, SIGTERM, SIGHUP and SIGPIPE (a reader of standard output that stopped) remove the
// temporary files registered here and end the process with 128 + the signal's number (130,
// 143, 129, 141), as a shell reports a command a signal ended.
void installInterruptCleanup();

// Registers a file to delete on those signals; returns false when all slots are taken.
bool removeOnInterrupt (const char* path);

// The file is committed or deleted: the signals leave it alone from now on.
void keepOnInterrupt (const char* path);
} // namespace zel::host
