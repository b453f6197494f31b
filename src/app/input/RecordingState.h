#pragma once
// The hub's recording state: REC and its modes, and the notes live and step recording hold
// while keys are down. Owned by the hub through Tavrin::recording and touched only with the
// hub's lock held (the MIDI callback takes it too).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tv8::model {
struct Note;
}

namespace tv8::app {

// A note being recorded while its key is held.
struct RecHeld {
    std::shared_ptr<tv8::model::Note> note;
    double tick = 0; // tickCount at the press
};

struct RecordingState {
    bool recArmed = false;
    std::string recMode = "overdub";
    bool recQuantize = true;
    bool velocityMode = true;
    std::map<int, RecHeld> recHeld;      // live notes by played note number
    std::vector<RecHeld> recReplaceGroup; // the chord being recorded in "replace" mode
    std::set<int> stepEntryKeys;          // keys held during step entry
};

} // namespace tv8::app
