#pragma once
// The scheduling the program gives its device callback and chain helpers
// (first-in-first-out at priority 5 under the JACK server here), for the
// benchmarks whose figures depend on it.
#include <pthread.h>
#include <sched.h>

namespace tv8bench {

constexpr int kRealtimePriority = 5;

// False where the system does not allow it; the thread stays time-shared.
inline bool makeRealtime()
{
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

inline void makeTimeShared()
{
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

} // namespace tv8bench
