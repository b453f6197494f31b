// The frame-driven refresh: its rate over a second of frames at the common display rates, a
// refresh that waits for the next frame rather than skipping, and the plain timer that stands
// in while no frames come, steps back once they do and comes back when the component moves.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "GuiRig.h"
#include "gui/widgets/FrameTimer.h"

namespace {

using tv8::gui::FrameTimer;

TEST(FrameTimer, HoldsItsRateOnFramesOfAnyCommonDisplay)
{
    struct Case {
        double frameHz; // JUCE's frame timer counts whole milliseconds
        int hz;
        int lo, hi; // ticks over one second of frames
    };
    const Case cases[] = {{60, 30, 29, 31},  {100, 30, 29, 31}, {144, 30, 29, 31}, {50, 30, 29, 31},
                          {60, 60, 59, 61},  {100, 60, 59, 61}, {120, 40, 39, 41}};
    for (const Case& c : cases) {
        juce::Component owner;
        int ticks = 0;
        FrameTimer timer(owner, [&] { ++ticks; });
        timer.startHz(c.hz);
        ticks = 0;
        const double start = juce::Time::getMillisecondCounterHiRes() + 5;
        const double frameMs = 1000.0 / c.frameHz;
        for (int i = 0; i < static_cast<int>(c.frameHz); ++i)
            timer.frame(start + std::floor(i * frameMs));
        EXPECT_GE(ticks, c.lo) << c.frameHz << " Hz frames, " << c.hz << " Hz";
        EXPECT_LE(ticks, c.hi) << c.frameHz << " Hz frames, " << c.hz << " Hz";
    }
}

TEST(FrameTimer, TicksOnlyWhileStarted)
{
    juce::Component owner;
    int ticks = 0;
    FrameTimer timer(owner, [&] { ++ticks; });
    const double t = juce::Time::getMillisecondCounterHiRes();
    timer.frame(t);
    EXPECT_EQ(ticks, 0) << "not started";
    timer.startHz(30);
    timer.frame(t + 100);
    EXPECT_EQ(ticks, 1);
    timer.stop();
    EXPECT_FALSE(timer.running());
    for (int i = 1; i <= 10; ++i)
        timer.frame(t + 100 + i * 40);
    EXPECT_EQ(ticks, 1) << "stopped";
}

TEST(FrameTimer, APlainTimerStandsInWhileNoFramesCome)
{
    juce::Component owner; // no window: no frames
    int ticks = 0;
    FrameTimer timer(owner, [&] { ++ticks; });
    timer.startHz(50);
    tv8test::pump(400);
    EXPECT_GE(ticks, 4) << "the stand-in ticks without frames";

    // Frames come: the stand-in only looks, so the ticks are the frames' alone.
    ticks = 0;
    const double t = juce::Time::getMillisecondCounterHiRes();
    timer.frame(t);
    const int afterFrame = ticks;
    tv8test::pump(100);
    EXPECT_EQ(ticks, afterFrame) << "no stand-in ticks right after a frame";

    // Frames stop only when the component leaves its window: a change of its parents has the
    // stand-in look again, and take over when no frame follows.
    juce::Component parent;
    parent.addChildComponent(owner);
    tv8test::pump(1000);
    EXPECT_GE(ticks, afterFrame + 4) << "the stand-in is back after the move";
}

} // namespace
