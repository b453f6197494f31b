#include "gui/widgets/FrameTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tv8::gui {

namespace {

constexpr int kLookMs = 500;        // how often the stand-in looks whether frames still come
constexpr double kFramesGoneMs = 250; // no frame for this long: the stand-in takes over

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

FrameTimer::FrameTimer(juce::Component& o, std::function<void()> fn)
    : tick(std::move(fn)), owner(o), frames(&o, [this] { frame(nowMs()); })
{
    owner.addComponentListener(this);
}

FrameTimer::~FrameTimer()
{
    owner.removeComponentListener(this);
    stopTimer();
}

void FrameTimer::startHz(int hz)
{
    periodMs = 1000.0 / std::max(1, hz);
    due = nowMs();
    watch(nowMs() - lastFrame >= kFramesGoneMs ? Watch::standIn : Watch::look);
}

void FrameTimer::stop()
{
    periodMs = 0;
    watch(Watch::none);
}

void FrameTimer::watch(Watch w)
{
    watching = w;
    if (w == Watch::none)
        stopTimer();
    else
        startTimer(w == Watch::standIn ? std::max(1, static_cast<int>(std::lround(periodMs))) : kLookMs);
}

void FrameTimer::frame(double now)
{
    lastFrame = now;
    if (!running())
        return;
    if (watching != Watch::none)
        watch(Watch::none);
    // A quarter period early counts: frames come on whole milliseconds, so a due time that
    // falls between two frames would otherwise wait for the later one every other time.
    if (now + periodMs * 0.25 < due)
        return;
    due = now - due > periodMs ? now + periodMs : due + periodMs;
    if (tick)
        tick();
}

void FrameTimer::componentParentHierarchyChanged(juce::Component&)
{
    // Into another window, or out of the last one: the frames may stop.
    if (running() && watching == Watch::none)
        watch(Watch::look);
}

void FrameTimer::timerCallback()
{
    const bool framesCome = nowMs() - lastFrame < kFramesGoneMs;
    if (framesCome) {
        watch(Watch::none);
        return;
    }
    if (watching != Watch::standIn)
        watch(Watch::standIn);
    if (tick)
        tick();
}

} // namespace tv8::gui
