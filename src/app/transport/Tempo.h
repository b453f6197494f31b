#pragma once
// The tempo and the clock division: the tempo knob, its stored value and the division of the
// step clock. What follows a tempo change (the port, the echo times, the sounds that follow
// the tempo) reaches features above the transport, so the knob's apply is the conductor's
// (app/core/Conductor.h), handed in by the owner. Owned by the hub (Tavrin::tempo()); every
// call runs with the hub's lock held.
#include <functional>

namespace tv8::app {

class Hub;
class Knobs;

class Tempo {
public:
    Tempo(Hub& hub, Knobs& knobs);
    Tempo(const Tempo&) = delete;
    Tempo& operator=(const Tempo&) = delete;

    double bpm() const { return st.bpm; }
    double clockDiv() const { return st.clockDiv; }

    // Registers the tempo knob with `apply` (which puts the tempo in place, sends it,
    // re-times the echoes and synced delays and stores it) and reads the stored clock
    // division; in the hub's constructor.
    void initTempo(std::function<void(double)> apply);
    void setTempo(double bpm);
    // Only 24, 12, 6, 3, 8 and 4 are taken; any other value keeps the division.
    void setClockDiv(double d);

    // Putting a value in place as it stands, without the checks and refreshes of the
    // operations: for a session or project being read back, a private hub's render, and the
    // tests and benches that set up a hub.
    void putTempo(double bpm) { st.bpm = bpm; }
    void putClockDiv(double d) { st.clockDiv = d; }

private:
    struct State {
        double bpm = 120;
        double clockDiv = 6;
    };

    Hub& hub;
    Knobs& knobs;
    State st;
};

} // namespace tv8::app
