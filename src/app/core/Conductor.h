#pragma once
// The conductor: what plays the transport through the features above it. Start, stop and
// rewind, the 25 ms look-ahead scheduler and the tick that advances the step engine, plays the
// four slots' notes, fires the drum lanes, plays automation back and chooses the next pattern;
// the bank click, SYNC, and what follows a tempo change. The transport and the tempo
// (app/transport) hold the state it runs on and answer the queries; the conductor is given
// every feature it plays or refreshes by name, so no call runs from a low feature up to a
// higher one.
// Owned by the hub (Tavrin::conductor()); the features below the owner reach start, stop and
// the bank click through the hub (Hub::startSequencer, stopSequencer, bankClick), as they
// reach startAudio. Every call runs with the hub's lock held.
#include <vector>

#include "model/SeqCore.h"

namespace tv8::app {

class Automation;
class Drums;
class Gen;
class Hub;
class Input;
class Mix;
class Panel;
class Selection;
class Sets;
class SlotSounds;
class Tempo;
class Transport;
struct TavrinSlot;

class Conductor {
public:
    Conductor(Hub& hub, Tempo& tempo, Transport& transport, Selection& selection, Panel& panel,
              SlotSounds& slotSounds, Mix& mix, Input& input, Drums& drums, Automation& automation, Sets& sets,
              Gen& gen);
    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    // ------ The tempo knob's apply: sends the tempo, re-times the echoes and synced delays,
    // stores it. The owner hands it to Tempo::initTempo.
    void applyTempo(double bpm);

    // ------ The bank click: n outside 1..16 does nothing.
    void bankClick(int n, bool queue);

    // ------ Start, stop, rewind
    void startSequencer();
    void stopSequencer();
    void resetSequencer();
    void seqPlayClick();
    // SYNC, in the sequencer and the drum section alike: flips the roll's follow flag, gives
    // the drum view the same flag and stores the drum pattern it now shows.
    void syncClick();

    // ------ The step pass
    void schedulerTick();
    void runEngineTick(double tickTime);
    void tickExtraSlots(double time, double previousPattern, bool stepStart);
    // The slot's note events; the caller drops them, since notes come from the note lists.
    std::vector<tv8::seq::SeqEvent> seqSlotTick(TavrinSlot& slot, double previousPattern, bool stepStart,
                                                const tv8::seq::Playback& pb);
    void seqSlotsSilence();

private:
    Hub& hub;
    Tempo& tempo;
    Transport& transport;
    Selection& selection;
    Panel& panel;
    SlotSounds& slotSounds;
    Mix& mix;
    Input& input;
    Drums& drums;
    Automation& automation;
    Sets& sets;
    Gen& gen;
};

} // namespace tv8::app
