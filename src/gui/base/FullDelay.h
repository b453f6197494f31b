#pragma once
// A one-shot call on the message thread that never comes before its delay has passed.
// JUCE's timer thread counts a new timer down from its own last wake-up, not from the start
// call, so on a busy machine a plain Timer::callAfterDelay can end early by as long as that
// thread was held up; here what is left of the delay is waited out again.
#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>
#include <utility>

namespace tv8::gui {

inline void callAtOrAfter(double dueMs, std::function<void()> f)
{
    const double left = dueMs - juce::Time::getMillisecondCounterHiRes();
    if (left <= 0) {
        f();
        return;
    }
    juce::Timer::callAfterDelay(static_cast<int>(std::ceil(left)),
                                [dueMs, f = std::move(f)]() mutable { callAtOrAfter(dueMs, std::move(f)); });
}

inline void callAfterFullDelay(double ms, std::function<void()> f)
{
    callAtOrAfter(juce::Time::getMillisecondCounterHiRes() + ms, std::move(f));
}

} // namespace tv8::gui
