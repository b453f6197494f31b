#pragma once
// The model's clock: timers on a virtual millisecond time line that moves only
// when the owner calls advanceTo. The live runtime advances it every pass of
// its run thread; private hubs drive loops of their own in large steps, so the
// same hub code runs alike in real time and offline.
// No lock guards the timers: every call comes with the hub's lock held, or
// from the sole owner of a private loop. Only the posted-call list has a mutex.
// The live runtime sleeps until the next timer is due, so its loop is given a
// clock (the time between passes) and a wake-up call (a timer added or a call
// posted from another thread may be due before the runtime would wake).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tv8::app {

class EventLoop {
public:
    struct Timer {
        double due;               // virtual ms of the next run
        std::function<void()> fn;
        double interval;          // ms between runs; -1 for a one-shot timer
    };

    // Schedules fn after delayMs (a negative or NaN delay counts as 0) after
    // time() and returns its id. Runs nothing.
    std::int32_t add(std::function<void()> fn, double delayMs, bool repeat);
    // Any thread: queues fn for the start of the next advance.
    void post(std::function<void()> fn);
    // The loop's time: `now` during an advance (a timer sees its own due time)
    // and in a loop without a clock; otherwise the clock, which runs on between
    // advances, or `now` if that is later.
    double time() const;
    // The earliest due time of all timers; infinity when there is none.
    double nextDue() const;
    // Runs the posted calls, then every timer due up to t in time order (equal
    // times by id), with `now` at each timer's due time; then now = t. A target
    // before `now` or not finite runs no timer and leaves `now` as it is.
    void advanceTo(double t);
    // Takes the posted calls out under their mutex and runs them without it.
    void runPosted();
    // Drops a timer; an id that already ran or never existed is ignored.
    void cancel(std::int32_t id) { timers.erase(id); }

    // Wall-clock ms since the epoch at virtual time 0.
    double wallBase = 1700000000000.0;
    std::mutex postedMutex;
    std::vector<std::function<void()>> posted; // guarded by postedMutex
    std::map<std::int32_t, Timer> timers;
    std::int32_t nextId = 1;
    double now = 0.0;
    // Set by a live owner: its time in virtual ms, and the call that wakes it
    // (called by add and post, with or without the hub's lock).
    std::function<double()> clock;
    std::function<void()> changed;

private:
    bool advancing = false;
};

} // namespace tv8::app
