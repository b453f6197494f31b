#pragma once

// Counts calls of the global allocation functions while switched on. The
// replacement operators live in AllocCounter.cpp, linked into every test
// program; counting is off unless a test asks for it.

#include <cstddef>

namespace tv8test {

void startCountingAllocations();
// Stops counting and returns the number of allocations since the start.
std::size_t stopCountingAllocations();
// The n-th allocation from now (n >= 1) throws std::bad_alloc, as an exhausted heap would;
// the ones after it succeed again. Off again with n = 0.
void failAllocationAt(std::size_t n);

} // namespace tv8test
