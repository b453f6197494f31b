#include "gui/widgets/Tooltips.h"

#include <algorithm>

namespace tv8::gui {

Tooltips::Tooltips(juce::Component& o, int delay) : owner(o), delayMs(delay)
{
    owner.addMouseListener(this, true);
}

Tooltips::~Tooltips()
{
    owner.removeMouseListener(this);
    stopTimer();
}

void Tooltips::pointerMoved()
{
    lastEventMs = juce::Time::getMillisecondCounterHiRes();
    if (!tips)
        tips = std::make_unique<juce::TooltipWindow>(nullptr, delayMs);
    // One timer for the whole while, not one restart per event.
    if (!isTimerRunning())
        startTimer(kStillMs);
}

void Tooltips::timerCallback()
{
    const double quietMs = juce::Time::getMillisecondCounterHiRes() - lastEventMs;
    if (quietMs < kStillMs) {
        startTimer(std::max(1, kStillMs - static_cast<int>(quietMs)));
        return;
    }
    // A tip on show stays, and so does the window while the pointer is over another window of
    // ours (a dialog, the file chooser), whose mouse events do not come here.
    if (tips && (tips->isVisible() || pointerOverAnotherWindow()))
        return; // looks again in kStillMs
    stopTimer();
    tips.reset();
}

bool Tooltips::pointerOverAnotherWindow() const
{
    const juce::Component* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return c != nullptr && c->getTopLevelComponent() != owner.getTopLevelComponent();
}

} // namespace tv8::gui
