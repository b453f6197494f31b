#pragma once

// Counts calls of the global allocation and deallocation functions while
// switched on, on every thread. The replacement operators live in
// AllocCounter.cpp, linked into every test program; counting is off unless a
// test asks for it.

#include <cstddef>

namespace tv8test {

void startCountingAllocations();
// Stops counting and returns the number of allocations since the start.
std::size_t stopCountingAllocations();
// Frees of a pointer other than null since the last start; read after the stop.
std::size_t countedFrees();
// The n-th allocation from now (n >= 1) throws std::bad_alloc, as an exhausted heap would;
// the ones after it succeed again. Off again with n = 0.
void failAllocationAt(std::size_t n);

} // namespace tv8test
