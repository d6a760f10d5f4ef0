#pragma once

#include <cstddef>

// Counts heap allocations and mutex locks made by the calling thread between
// begin() and end(). Allocations are seen through malloc itself (or the
// sanitizer's allocator hooks), so JUCE's and the standard library's count too.
namespace AudioThreadWatch
{
void begin();
void end();

size_t allocations();
size_t locks();

// Every mutex locked while watching lies in [start, start + size).
bool allLocksWithin (const void* start, size_t size);

// Lock counting needs to interpose on pthread_mutex_lock, which the sanitizers own.
bool canCountLocks();
} // namespace AudioThreadWatch
