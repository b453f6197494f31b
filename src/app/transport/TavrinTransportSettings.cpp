// Transport settings: the transport made with its tempo knob, tempo, clock division, the LOOP
// range and chain flag that make playback cycle through patterns, and the
// pattern selection that copy and paste work on.
// Every function here runs with the hub's lock held.
#include "app/transport/Transport.h"

#include <cmath>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Hub.h"
#include "model/Json.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// A division outside these never completes a step: the divider never reaches it.
bool isClockDiv(double d)
{
    return d == 24 || d == 12 || d == 6 || d == 3 || d == 8 || d == 4;
}

double loopEnd(double v)
{
    return model::jsMax(1, model::jsMin(16, model::jsRound(v)));
}

std::string bpmText(double v)
{
    return json::jsNumber(model::jsRound(v)) + " BPM";
}

} // namespace

Transport::Transport(Hub& hub_, Knobs& knobs_, Tavrin& owner_)
    : hub(hub_), knobs(knobs_), owner(owner_) {}

void Transport::initTempo()
{
    // What follows a tempo change reaches the slots' sounds, above the transport; applyTempo
    // is defined with the owner (app/core/TavrinTransport.cpp).
    Knob& tempo = knobs.makeKnob("knobTempo", 40, 220, hub.saved("seqTempo", 120), 0, bpmText,
                                       [this](double v) { applyTempo(v); });
    st.bpm = tempo.value;
    hub.port.holdTempo(st.bpm);

    const double div = hub.saved("seqClockDiv", 6);
    if (isClockDiv(div))
        st.clockDiv = div;
}


void Transport::setTempo(double value)
{
    Knob* k = knobs.knob("knobTempo");
    if (!k)
        return;
    k->set(value, false);
    hub.hooks.knobChanged(*k);
}

void Transport::setClockDiv(double d)
{
    if (!isClockDiv(d))
        return;
    st.clockDiv = d;
    hub.persist("seqClockDiv", d);
}

void Transport::setLoopRange(double a, double b)
{
    const double A = loopEnd(a);
    const double B = loopEnd(b);
    // A range that is not a number would stop the chain on its pattern for good.
    if (std::isnan(A) || std::isnan(B))
        return;
    const double lo = A < B ? A : B;
    const double hi = A < B ? B : A;
    if (lo == st.loopLo && hi == st.loopHi)
        return;
    st.loopLo = lo;
    st.loopHi = hi;
    // The next tick chooses the next pattern again, under the new range.
    if (st.engineState)
        st.engineState->playback.queuedSequence.reset();
    hub.hooks.renderRecUi();
}

void Transport::toggleChain()
{
    st.nextChain = !st.nextChain;
    if (st.engineState)
        st.engineState->playback.queuedSequence.reset();
    hub.hooks.renderRecUi();
    hub.hooks.updateKbSelectedStepLabel();
}

void Transport::setPatternSelection(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        st.selLo = st.selHi = NAN;
        return;
    }
    st.selLo = a < b ? a : b;
    st.selHi = a < b ? b : a;
}

std::vector<double> Transport::patternSelection()
{
    std::vector<double> out;
    // Bounded, so that a range of huge or infinite numbers cannot run for ever.
    for (double p = st.selLo; p <= st.selHi && out.size() < 65536 && p + 1 > p; p += 1)
        out.push_back(p);
    return out;
}


} // namespace tv8::app
