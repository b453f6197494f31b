// The tempo and the clock division: the tempo knob made with its stored value, the tempo set
// as if the knob were turned, and the stored division of the step clock.
// Every function here runs with the hub's lock held.
#include "app/transport/Tempo.h"

#include <string>
#include <utility>

#include "app/base/Hub.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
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

std::string bpmText(double v)
{
    return json::jsNumber(model::jsRound(v)) + " BPM";
}

} // namespace

Tempo::Tempo(Hub& hub_, Knobs& knobs_) : hub(hub_), knobs(knobs_) {}

void Tempo::initTempo(std::function<void(double)> apply)
{
    // What follows a tempo change reaches the slots' sounds, above the transport: the
    // conductor's applyTempo, which the owner hands in.
    Knob& tempo = knobs.makeKnob("knobTempo", 40, 220, hub.saved("seqTempo", 120), 0, bpmText, std::move(apply));
    st.bpm = tempo.value;
    hub.port.holdTempo(st.bpm);

    const double div = hub.saved("seqClockDiv", 6);
    if (isClockDiv(div))
        st.clockDiv = div;
}

void Tempo::setTempo(double value)
{
    Knob* k = knobs.knob("knobTempo");
    if (!k)
        return;
    k->set(value, false);
    hub.hooks.knobChanged(*k);
}

void Tempo::setClockDiv(double d)
{
    if (!isClockDiv(d))
        return;
    st.clockDiv = d;
    hub.persist("seqClockDiv", d);
}

} // namespace tv8::app
