#pragma once
// A steady refresh that rides on the window's frames: JUCE wakes the message thread for every
// frame of a window on screen anyway (its vertical-blank timer), so a refresh called from
// there costs no wake-up of its own, where a timer of its own wakes JUCE's timer thread and
// the message thread once more per tick. The function runs on the first frame at or after
// each due time, so the rate holds on average (30 Hz is every second frame at 60 Hz). While
// the component has no window (tests, before the window opens) no frames come: a plain timer
// at the same rate stands in until they do. Frames stop only when the component leaves its
// window, so while they come no timer runs; a change of the component's parents has the
// stand-in look, twice a second, whether they still come. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tv8::gui {

class FrameTimer : private juce::Timer, private juce::ComponentListener {
public:
    FrameTimer(juce::Component& owner, std::function<void()> tick);
    ~FrameTimer() override;

    void startHz(int hz);
    void stop();
    bool running() const { return periodMs > 0; }

    // Called for each frame of the owner's window; public for tests, with the time in ms.
    void frame(double nowMs);

private:
    enum class Watch { none, look, standIn }; // what the plain timer does
    void timerCallback() override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void watch(Watch w);

    std::function<void()> tick;
    double periodMs = 0;
    double due = 0;
    double lastFrame = -1.0e9;
    Watch watching = Watch::none;
    juce::Component& owner;
    juce::VBlankAttachment frames;
};

} // namespace tv8::gui
