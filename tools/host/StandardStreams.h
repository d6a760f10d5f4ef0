#pragma once

namespace zel::host
{
// Opens /dev/null on any of descriptors 0 to 2 that the caller left closed, so that no file or
// socket zelpad opens later takes one of their numbers and receives what was meant for a
// stream. Call first thing in main.
void makeStandardStreamsValid();

// True when standard output was closed when zelpad started (and is now /dev/null).
bool standardOutputWasClosed();

// True when standard output is a pipe or a socket: written front to back, never rewound.
bool standardOutputIsAStream();
} // namespace zel::host
