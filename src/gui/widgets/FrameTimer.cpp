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

FrameTimer::FrameTimer(juce::Component& owner, std::function<void()> fn)
    : tick(std::move(fn)), frames(&owner, [this] { frame(nowMs()); })
{
}

FrameTimer::~FrameTimer()
{
    stopTimer();
}

void FrameTimer::startHz(int hz)
{
    periodMs = 1000.0 / std::max(1, hz);
    due = nowMs();
    standIn(nowMs() - lastFrame >= kFramesGoneMs);
}

void FrameTimer::stop()
{
    periodMs = 0;
    standing = false;
    stopTimer();
}

void FrameTimer::standIn(bool on)
{
    standing = on;
    startTimer(on ? std::max(1, static_cast<int>(std::lround(periodMs))) : kLookMs);
}

void FrameTimer::frame(double now)
{
    lastFrame = now;
    if (!running())
        return;
    if (standing)
        standIn(false);
    // A quarter period early counts: frames come on whole milliseconds, so a due time that
    // falls between two frames would otherwise wait for the later one every other time.
    if (now + periodMs * 0.25 < due)
        return;
    due = now - due > periodMs ? now + periodMs : due + periodMs;
    if (tick)
        tick();
}

void FrameTimer::timerCallback()
{
    const bool framesCome = nowMs() - lastFrame < kFramesGoneMs;
    if (framesCome) {
        if (standing)
            standIn(false);
        return;
    }
    if (!standing)
        standIn(true);
    if (tick)
        tick();
}

} // namespace tv8::gui
