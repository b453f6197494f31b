/*
 * Implements the virtual timer loop behind the model's clock. add and post queue work and call the
 * wake-up hook; time() reads the owner's clock or the frozen `now`. advanceTo first drains the
 * posted calls, then fires due timers one at a time in due order, setting `now` to each timer's
 * due time before it runs.
 */
#include "app/base/EventLoop.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tv8::app {

std::int32_t EventLoop::add(std::function<void()> fn, double delayMs, bool repeat)
{
    // Written as "not above 0" so that a NaN delay also becomes 0.
    const double d = !(delayMs > 0.0) ? 0.0 : delayMs;
    const std::int32_t id = nextId++;
    // time() returns `now` during an advance, so a timer added by a running timer counts its delay
    // from that timer's due time.
    timers.emplace(id, Timer{time() + d, std::move(fn), repeat ? d : -1.0});
    if (changed)
        changed();
    return id;
}

void EventLoop::post(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        posted.push_back(std::move(fn));
    }
    if (changed)
        changed();
}

double EventLoop::time() const
{
    if (advancing || !clock)
        return now;
    const double t = clock();
    return t > now ? t : now;
}

double EventLoop::nextDue() const
{
    double due = std::numeric_limits<double>::infinity();
    for (const auto& [id, timer] : timers)
        due = timer.due < due ? timer.due : due;
    return due;
}

void EventLoop::runPosted()
{
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        // Swapping out the list means a call posted while these run waits for the next advance,
        // and post() from another thread never waits on them.
        calls.swap(posted);
    }
    for (auto& call : calls)
        call();
}

void EventLoop::advanceTo(double t)
{
    struct Advancing {
        bool& flag;
        bool was;
        ~Advancing() { flag = was; }
    } scope{advancing, advancing};
    advancing = true;
    runPosted();
    // An infinite target would keep a repeating timer running for ever.
    if (!std::isfinite(t))
        return;
    for (;;) {
        auto pick = timers.end();
        // The list is scanned again on every pass because the timer just run may have added or
        // cancelled timers; a new one due by t runs in this same advance. Strict < keeps the
        // lowest id on equal due times.
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->second.due <= t && (pick == timers.end() || it->second.due < pick->second.due))
                pick = it;
        }
        if (pick == timers.end())
            break;
        now = pick->second.due;
        // Copied because erasing a one-shot timer destroys its stored function.
        std::function<void()> fn = pick->second.fn;
        if (pick->second.interval >= 0.0)
            pick->second.due += pick->second.interval > 1.0 ? pick->second.interval : 1.0;
        else
            timers.erase(pick); // gone before it runs, so cancelling its own id is harmless
        fn();
    }
    if (t > now)
        now = t;
}

} // namespace tv8::app
