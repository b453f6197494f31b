#pragma once
// The sound panel: the pitch bend, mod wheel and drum tape-echo knobs, the instrument master
// level, and the performance state the live input keeps on it: the pedal and the pressed
// keys. Owned by the hub (Tavrin::panel()); every call runs with the hub's lock held (the MIDI
// callback takes it too).
#include <set>
#include <utility>

namespace tv8::app {

class Hub;
class Knobs;

class Panel {
public:
    Panel(Hub& hub, Knobs& knobs);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // ------ What the views, the files and the other features read
    bool sustain() const { return pedalDown; }
    double modWheelPercent() const { return wheelPercent; } // 0..100, whole numbers
    double instrumentMaster() const { return masterPercent; }
    // The pressed keys, 0..127, and whether one is lit on the keyboard.
    const std::set<int>& highlightedKeys() const { return keys; }
    bool isHighlighted(int note) const { return keys.count(note) != 0; }

    // ------ Putting the performance state in place as it stands: the live input as keys and
    // the pedal move, the mix as it ends what sounds, and the tests. Nothing is sent.
    void putSustain(bool down) { pedalDown = down; }
    void putHighlighted(int note, bool lit)
    {
        if (lit)
            keys.insert(note);
        else
            keys.erase(note);
    }
    void putHighlightedKeys(std::set<int> notes) { keys = std::move(notes); }
    void clearHighlightedKeys() { keys.clear(); }

    // ------ The panel's knobs and level (src/app/slots/Panel.cpp)
    // Registers the bend, wheel and drum-echo knobs and restores the wheel, the pedal and
    // the master level; no apply function runs.
    void initPanel();
    void applyEchoTimes();
    // The performance controls: sent to the selected slot once the audio runs.
    void sendBendNorm(double x);
    void releaseBend();
    void sendModWheel(double value, bool noPersist);
    void setSustain(bool down, bool noPersist);
    // A value that is not finite changes nothing.
    void setInstrumentMaster(double v);

private:
    Hub& hub;
    Knobs& knobs;
    bool pedalDown = false;
    double wheelPercent = 0;
    double masterPercent = 100;
    std::set<int> keys;
};

} // namespace tv8::app
