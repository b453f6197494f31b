/*
 * Starts and joins the threads that serve a ChainWorkers: helper threads that run the workers'
 * helper loop after an optional enter callback, plus one bell thread that runs the bell loop.
 * start calls stop first, then clears the leave flag and restarts the workers before creating any
 * thread, so a new helper does not see the previous run's stop flag. stop raises the leave flag,
 * stops the workers and joins the helpers before the bell.
 */
#include "audio/ChainThreads.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace tv8::mix {

ChainThreads::~ChainThreads()
{
    stop();
}

int ChainThreads::start(const Options& o)
{
    stop();
    {
        std::lock_guard lock(leaveMutex);
        leaving = false;
    }
    enter = o.enter;
    workers.restart();
    // When real-time scheduling is refused, no thread starts and start returns 0, with the workers
    // restarted but unserved.
    if (o.realtime && realtimeAllowed && !realtimeAllowed())
        return 0;
    for (int i = 0; i < o.count; ++i) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        if (o.realtime) {
#if defined(__linux__)
            // The lowest round-robin priority until the thread knows better (enter).
            sched_param param{};
            // Priority 1 at least, as SCHED_RR requires.
            param.sched_priority = std::max(1, sched_get_priority_min(SCHED_RR));
            // Without explicit scheduling, the policy and priority set here would be ignored and
            // inherited from the caller.
            pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
            pthread_attr_setschedpolicy(&attr, SCHED_RR);
            pthread_attr_setschedparam(&attr, &param);
#endif
        }
        // Counted before the thread runs, so that running() never misses one that starts.
        alive.fetch_add(1, std::memory_order_acq_rel);
        pthread_t t;
        const bool made = pthread_create(&t, &attr, &ChainThreads::body, this) == 0;
        pthread_attr_destroy(&attr);
        if (!made) {
            // A refused creation undoes its count and ends the loop, so started() reports only the
            // threads actually made.
            alive.fetch_sub(1, std::memory_order_acq_rel);
            break;
        }
        threads.push_back(t);
    }
    if (!threads.empty()) {
        // The bell never runs at real-time priority, whatever the starting thread's
        // scheduling: its wake-ups may wait, the audio thread never waits for them.
        pthread_attr_t attr;
        pthread_attr_init(&attr);
#if defined(__linux__)
        sched_param param{};
        pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
        pthread_attr_setschedparam(&attr, &param);
#endif
        bellStarted = pthread_create(&bellThread, &attr, &ChainThreads::bellBody, this) == 0;
        pthread_attr_destroy(&attr);
    }
    return started();
}

void ChainThreads::stop()
{
    {
        std::lock_guard lock(leaveMutex);
        leaving = true;
    }
    leaveCv.notify_all();
    workers.stop();
    for (pthread_t t : threads)
        pthread_join(t, nullptr);
    threads.clear();
    // Helpers join first; the bell thread leaves once workers.stop has set the stop flag.
    if (bellStarted)
        pthread_join(bellThread, nullptr);
    bellStarted = false;
}

bool ChainThreads::waitUntilIn(std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // A helper whose enter returned false never enters the loop, so this then waits out the limit
    // and returns false.
    while (workers.helperCount() != started()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool ChainThreads::pause(std::chrono::milliseconds d)
{
    std::unique_lock lock(leaveMutex);
    // Both the predicate and stop read and set leaving under leaveMutex, so a stop between the
    // check and the wait is not lost.
    return !leaveCv.wait_for(lock, d, [this] { return leaving; });
}

void* ChainThreads::body(void* self)
{
    auto& owner = *static_cast<ChainThreads*>(self);
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "Tavrin chains");
#endif
    // An empty enter lets the thread help at once.
    if (!owner.enter || owner.enter(owner))
        owner.workers.helperLoop();
    owner.alive.fetch_sub(1, std::memory_order_acq_rel);
    return nullptr;
}

void* ChainThreads::bellBody(void* self)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "Tavrin bell");
#endif
    static_cast<ChainThreads*>(self)->workers.bellLoop();
    return nullptr;
}

} // namespace tv8::mix
