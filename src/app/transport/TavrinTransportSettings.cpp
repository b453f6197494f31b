// Transport settings: tempo, clock division, the LOOP range and chain flag that make
// playback cycle through patterns, the bank click, and the pattern selection that copy and
// paste work on.
// Every function here runs with the hub's lock held.
#include "app/core/Tavrin.h"

#include <cmath>

#include "app/sets/Sets.h"
#include "app/slots/Knob.h"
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

} // namespace

void Tavrin::setTempo(double value)
{
    Knob* k = knob("knobTempo");
    if (!k)
        return;
    k->set(value, false);
    hooks.knobChanged(*k);
}

void Tavrin::setClockDiv(double d)
{
    if (!isClockDiv(d))
        return;
    clockDiv = d;
    persist("seqClockDiv", d);
}

void Tavrin::setLoopRange(double a, double b)
{
    const double A = loopEnd(a);
    const double B = loopEnd(b);
    // A range that is not a number would stop the chain on its pattern for good.
    if (std::isnan(A) || std::isnan(B))
        return;
    const double lo = A < B ? A : B;
    const double hi = A < B ? B : A;
    if (lo == loopLo && hi == loopHi)
        return;
    loopLo = lo;
    loopHi = hi;
    // The next tick chooses the next pattern again, under the new range.
    if (engineState)
        engineState->playback.queuedSequence.reset();
    hooks.renderRecUi();
}

void Tavrin::toggleChain()
{
    nextChain = !nextChain;
    if (engineState)
        engineState->playback.queuedSequence.reset();
    hooks.renderRecUi();
    hooks.updateKbSelectedStepLabel();
}

void Tavrin::setPatternSelection(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        selLo = selHi = NAN;
        return;
    }
    selLo = a < b ? a : b;
    selHi = a < b ? b : a;
}

std::vector<double> Tavrin::patternSelection()
{
    std::vector<double> out;
    // Bounded, so that a range of huge or infinite numbers cannot run for ever.
    for (double p = selLo; p <= selHi && out.size() < 65536 && p + 1 > p; p += 1)
        out.push_back(p);
    return out;
}

void Tavrin::bankClick(int n, bool queue)
{
    if (n < 1 || n > 16)
        return;
    if (!keepSetOnBankClick) {
        sets().tv8Sets(slots[static_cast<std::size_t>(activeSlot)]).src = "orig";
        sets().setView("orig");
    }
    editingSeq = n;
    selectedStep = 1;
    selLo = selHi = n;

    if (engineState) {
        seq::Playback& pb = engineState->playback;
        seq::Song& song = tv8PlaySong(slots[0]);
        if (queue && seqRunning())
            pb = seq::queueNextSequence(pb, n);
        else if (isPatternNumber(song, n))
            pb = seq::seqEnterAtStart(song, n);
    }
    renderAll();
}

} // namespace tv8::app
