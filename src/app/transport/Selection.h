#pragma once
// Which patterns play and which the pattern tools work on: the LOOP range and the chain flag
// that make playback cycle through patterns, and the pattern selection that copy and paste
// work on. A change to the range or the chain makes the next tick choose the next pattern
// again, so the selection is given the transport. Owned by the hub (Tavrin::selection());
// every call runs with the hub's lock held.
#include <vector>

namespace tv8::app {

class Hub;
class Transport;

class Selection {
public:
    Selection(Hub& hub, Transport& transport);
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    double loopLo() const { return st.loopLo; }
    double loopHi() const { return st.loopHi; }
    bool nextChain() const { return st.nextChain; }
    double selLo() const { return st.selLo; }
    double selHi() const { return st.selHi; }

    // Rounded and clamped to 1..16; a value that is not a number keeps the range.
    void setLoopRange(double a, double b);
    void toggleChain();
    void setPatternSelection(double a, double b);
    std::vector<double> patternSelection();
    // Collapses the pattern selection onto the selected pattern when that lies outside it
    // (the first part of the hub's bank refreshes).
    void keepSelection();

    // Putting state in place as it stands, without the checks and refreshes of the
    // operations: for a session or project being read back, a private hub's render, and the
    // tests and benches that set up a hub.
    void putLoop(double lo, double hi)
    {
        st.loopLo = lo;
        st.loopHi = hi;
    }
    void putSelection(double lo, double hi)
    {
        st.selLo = lo;
        st.selHi = hi;
    }
    void putChain(bool on) { st.nextChain = on; }

private:
    struct State {
        bool nextChain = false;
        double loopLo = 1;
        double loopHi = 16;
        double selLo = 1;
        double selHi = 1;
    };

    Hub& hub;
    Transport& transport;
    State st;
};

} // namespace tv8::app
