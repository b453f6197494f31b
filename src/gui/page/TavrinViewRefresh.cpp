// The main view's 30 Hz refresh: on a tick with something to show, one hold of the hub lock
// for the top bar and every section, the wheel values, the REC status line and the on-screen
// keys mirrored from the hub; on a tick at rest, nothing. Message thread; the hold is
// reported to the timing monitor.
#include "app/input/Input.h"
#include "app/preview/Preview.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "gui/base/AudioOutput.h"
#include "gui/page/TavrinView.h"
#include "gui/widgets/Select.h"

namespace tv8::gui {

namespace {

// Whole numbers, fractions cut off.
juce::String whole(double v)
{
    return std::isfinite(v) ? juce::String(static_cast<long long>(std::trunc(v))) : juce::String("0");
}

} // namespace

juce::String recStatusText(const app::Tavrin& hub)
{
    const juce::String bullet = juce::CharPointer_UTF8("\xe2\x97\x8f");
    const juce::String dash = juce::CharPointer_UTF8(" \xe2\x80\x94 ");
    const juce::String dot = juce::CharPointer_UTF8(" \xc2\xb7 ");
    if (!hub.input().recArmed())
        return "REC off" + dash + "the keyboard just plays the instrument, nothing is written. Press REC to record into steps.";
    if (hub.transport().seqRunning()) {
        juce::String t = bullet + " REC ";
        if (hub.input().recMode() == "replace")
            t << "REPLACE";
        else
            t << "OVERDUB" << dot << (hub.input().recQuantize() ? "quantized" : "unquantized") << (hub.selection().nextChain() ? dot + "chain" : juce::String());
        return t + dash + "notes land on the step the transport is on, in seq "
               + whole(hub.transport().engineState()->playback.currentSequenceNumber);
    }
    return bullet + " REC step" + dash + "seq " + whole(hub.editingSeq) + dot + "step " + whole(hub.selectedStep)
           + " selected; play a key (or type Z-row / Q-row) to write it and advance";
}

void TavrinView::timerCallback()
{
    const bool dirty = ctx.hooks.dirty.exchange(false);
    const bool changed = ctx.hooks.changed.exchange(false);
    // The output is no part of the hub: the PLAY tooltips and the status line follow it.
    const bool output = audioOutputRunning(ctx.devices);
    const bool outputMoved = output != outputShown;
    outputShown = output;
    if (!dirty && !changed && !outputMoved && !moving && Select::picksOpen() == 0)
        return;
    ctx.read([&](app::Tavrin& hub) {
        const double start = juce::Time::getMillisecondCounterHiRes();

        topBar->refresh(hub, dirty);

        for (auto* s : sections)
            s->refresh(hub, dirty);

        // After the global controls' refresh, which moves the wheel sliders to the hub's knobs.
        const double mod = globals->modWheel.getValue();
        const double pitch = globals->pitchBend.getValue();
        if (mod != lastMod || pitch != lastPitch) {
            lastMod = mod;
            lastPitch = pitch;
            pageComponent.repaint(modValue.getUnion(pitchValue));
        }

        if (dirty && armed)
            armLayer->update(hub);

        // A transport on without an output looks like a hang; the line says why instead.
        const juce::String stuck = stuckTransportText(hub, ctx.devices);
        const juce::String rec = stuck.isNotEmpty() ? stuck : recStatusText(hub);
        if (rec != recText) {
            recText = rec;
            pageComponent.repaint(stage.getX(), stage.getHeight() + 8, kBandWidth, 30);
        }

        for (int note = 0; note < 128; ++note) {
            const bool want = hub.panel().isHighlighted(note);
            if (want == keyboardState.isNoteOn(1, note))
                continue;
            mirroring = true;
            if (want)
                keyboardState.noteOn(1, note, 1.0f);
            else
                keyboardState.noteOff(1, note, 0.0f);
            mirroring = false;
        }
        keyboardLook().timerCallback(); // repaints the keys that changed, if any did

        // What changes with no notification: the playheads and the step readout while the
        // transport runs, a preview phrase's end (its last timer only clears its name).
        moving = hub.transport().seqRunning() || !hub.preview().playing().empty();

        app::raiseStat(ctx.runtime.maxUiHoldMs, juce::Time::getMillisecondCounterHiRes() - start);
    });
}

} // namespace tv8::gui
