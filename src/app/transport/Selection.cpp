// Which patterns play and which the pattern tools work on: the LOOP range and chain flag that
// make playback cycle through patterns, and the pattern selection that copy and paste work on.
// Every function here runs with the hub's lock held.
#include "app/transport/Selection.h"

#include <cmath>

#include "app/base/Hub.h"
#include "app/transport/Transport.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

double loopEnd(double v)
{
    return model::jsMax(1, model::jsMin(16, model::jsRound(v)));
}

} // namespace

Selection::Selection(Hub& hub_, Transport& transport_) : hub(hub_), transport(transport_) {}

void Selection::setLoopRange(double a, double b)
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
    transport.dropQueued();
    hub.hooks.renderRecUi();
}

void Selection::toggleChain()
{
    st.nextChain = !st.nextChain;
    transport.dropQueued();
    hub.hooks.renderRecUi();
    hub.hooks.updateKbSelectedStepLabel();
}

void Selection::setPatternSelection(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        st.selLo = st.selHi = NAN;
        return;
    }
    st.selLo = a < b ? a : b;
    st.selHi = a < b ? b : a;
}

std::vector<double> Selection::patternSelection()
{
    std::vector<double> out;
    // Bounded, so that a range of huge or infinite numbers cannot run for ever.
    for (double p = st.selLo; p <= st.selHi && out.size() < 65536 && p + 1 > p; p += 1)
        out.push_back(p);
    return out;
}

void Selection::keepSelection()
{
    // The pattern selection always contains the selected pattern.
    if (hub.editingSeq < st.selLo || hub.editingSeq > st.selHi)
        st.selLo = st.selHi = hub.editingSeq;
}

} // namespace tv8::app
