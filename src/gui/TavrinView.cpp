// The placeholder main view: its refresh, its page and the Space key.
#include "gui/TavrinView.h"

#include "gui/Fonts.h"
#include "gui/Palette.h"

namespace tv8::gui {

TavrinView::TavrinView(app::Runtime& runtime, DirtyHooks& hooks, juce::AudioDeviceManager& devices,
                       std::function<double()> cpuLoad, std::function<float()> peak,
                       std::function<juce::String()> midiActivity)
    : ctx{runtime, hooks, devices, std::move(cpuLoad), std::move(peak), std::move(midiActivity), {}, {}, {}}
{
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setSize(kWidth, kHeight);
    // Each 30 Hz timer tick calls refresh.
    startTimerHz(30);
}

TavrinView::~TavrinView()
{
    // Stopping the timer first means no tick runs refresh on a view that is being destroyed.
    stopTimer();
}

void TavrinView::refresh()
{
    // exchange clears the flag as it reads it, so one raise forces one repaint.
    const bool dirty = ctx.hooks.dirty.exchange(false);
    app::Tavrin& hub = ctx.hub();
    std::lock_guard lock(hub.mutex);
    // Timing starts after the lock is taken, so the recorded time covers the work under the lock
    // and not the wait for it.
    const double start = juce::Time::getMillisecondCounterHiRes();

    juce::String t = hub.playing.load() ? "PLAYING" : "STOPPED";
    t << "  " << juce::String(hub.bpm, 0) << " BPM";
    // An empty cpuLoad or midiActivity hook shows 0.0 % or the no-MIDI text instead of being
    // called.
    juce::String l = "CPU " + juce::String(ctx.cpuLoad ? ctx.cpuLoad() * 100.0 : 0.0, 1) + " %";
    juce::String m = ctx.midiActivity ? ctx.midiActivity() : juce::String();
    if (m.isEmpty())
        m = "no MIDI yet";
    // Repaints only when flagged dirty or when a text changed, so idle ticks paint nothing.
    if (dirty || t != transport || l != load || m != midi) {
        transport = t;
        load = l;
        midi = m;
        repaint();
    }

    app::raiseStat(ctx.runtime.maxUiHoldMs, juce::Time::getMillisecondCounterHiRes() - start);
}

void TavrinView::paint(juce::Graphics& g)
{
    g.fillAll(col::bg);
    const auto& f = faces();
    g.setColour(col::accentText);
    g.setFont(juce::Font(f.black).withHeight(34.0f));
    g.drawText("TAVRIN 8", 20, 24, 877, 44, juce::Justification::centredLeft);
    g.setColour(col::text);
    g.setFont(juce::Font(f.bold).withHeight(20.0f));
    g.drawText(transport, 20, 90, 877, 28, juce::Justification::centredLeft);
    g.setColour(col::dim);
    g.setFont(juce::Font(f.regular).withHeight(16.0f));
    g.drawText(load, 20, 126, 877, 24, juce::Justification::centredLeft);
    g.drawText(midi, 20, 154, 877, 24, juce::Justification::centredLeft);
}

bool TavrinView::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey) {
        // Space is consumed after seqPlayClick is handed to ctx.act; other keys return false and
        // pass on.
        ctx.act([](app::Tavrin& hub) { hub.seqPlayClick(); });
        return true;
    }
    return false;
}

void TavrinView::parentHierarchyChanged()
{
    // The window takes the title once the view has a DocumentWindow parent.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName(title);
    // Posted, so that the focus is taken once the window is really on screen.
    juce::Component::SafePointer<TavrinView> self(this);
    juce::MessageManager::callAsync([self] {
        // SafePointer turns null if the view is deleted before the call runs, and isShowing skips
        // a view that is hidden.
        if (self != nullptr && self->isShowing())
            self->grabKeyboardFocus();
    });
}

} // namespace tv8::gui
