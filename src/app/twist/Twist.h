#pragma once
// TWIST IT on a pattern: the run that writes a pending result into the shown CAPTURED
// pattern, settling and resyncing it, the fresh marks, and the panel's commands, presets and
// stored variations. Owns the sentence under TWIST IT, the panel's fold, the last preset
// picked and the timer that clears the fresh marks; the pending result and the controls live
// with each pattern, reached through the hub with the shown pattern and the slots. Owned by
// the hub (Tavrin::twist()); every call runs with the hub's lock held.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Pattern.h"

namespace tv8::app {

class Hub;
class Sets;

class Twist {
public:
    struct ChPreset {
        std::string name;
        std::string desc;
        std::array<std::optional<std::string>, 3> algo; // none: the group stays off
        double amount = 0;
        std::array<bool, 4> keep{};                     // added to the user's flags
        double div = 0;                                 // above 1: every note cut
        double ratchet = 0;
    };

    Twist(Hub& hub, Sets& sets);
    Twist(const Twist&) = delete;
    Twist& operator=(const Twist&) = delete;

    // ------ What the panel shows
    // The sentence under TWIST IT.
    const std::string& message() const { return sentence; }
    // The TWIST IT panel is unfolded.
    bool isOpen() const { return panelOpen; }
    // The index of the last preset picked; -1 before any.
    int lastPreset() const { return lastPresetIndex; }
    // The loop timer that clears the fresh marks; 0 when none was set.
    std::int32_t freshTimer() const { return freshTimerId; }

    // ------ Putting state in place where no command does: a sentence or the fold as another
    // feature leaves them (a brew, a cleared work, a bench), and the fresh-mark timer, which
    // the lens clicks share so that one clear replaces the other.
    void setMessage(std::string text) { sentence = std::move(text); }
    void clearMessage() { sentence.clear(); }
    void setOpen(bool open) { panelOpen = open; }
    void setFreshTimer(std::int32_t id) { freshTimerId = id; }

    // ------ TWIST IT on a pattern: its state, the run, the pending result and the fresh
    // marks (src/app/twist/Twist.cpp)
    // Made with the controls at rest on first use.
    tv8::model::ChaosState& chState(tv8::model::Pattern& pattern);
    // Every TWIST IT control: on the shown, filled CAPTURED pattern only.
    void chChange(const std::function<void(tv8::model::ChaosState&)>& change);
    void chAdopt(tv8::model::Pattern& pattern, tv8::model::ChaosState& state);
    void chApply(tv8::model::Pattern& pattern);
    void chSettle(tv8::model::Pattern& pattern, tv8::model::ChaosState& state,
                  const std::vector<tv8::model::Note>& notes);
    void chResync(tv8::model::Pattern& pattern);
    void chRest(tv8::model::ChaosSet& set);
    void chPushUndo(tv8::model::Pattern& pattern, tv8::model::ChaosState& state);
    void chMarkFresh(const std::vector<std::shared_ptr<tv8::model::Note>>& before,
                     const std::vector<std::shared_ptr<tv8::model::Note>>& after);
    std::vector<std::vector<double>> chCorpus();
    void chaosToggleListen();

    // ------ TWIST IT commands, presets and stored variations (src/app/twist/TwistCommands.cpp,
    // src/app/twist/TwistPresets.cpp)
    static const std::vector<ChPreset>& chPresets();
    void doItToggle();
    void chaosOpen();
    void chaosSurprise();
    void chaosAgain();
    void chaosReseed();
    void chaosSetSeed(double x);
    // Groups outside 0..2, KEEP flags outside 0..3 and places outside 0..3 do nothing.
    void chaosToggleGroup(int g);
    void chaosSetAlgo(int g, const std::string& id);
    void chaosSetAmount(double x);
    void chaosToggleKeep(int k);
    bool chaosCanKeep();
    void chaosKeepClick();
    void chaosResetClick();
    void chaosUndoClick();
    void chaosVarClick(int i, bool overwrite);
    // An index outside 0..20 does nothing.
    void chaosPreset(int n);

private:
    Hub& hub;
    Sets& sets;
    std::string sentence;
    std::int32_t freshTimerId = 0; // clears the fresh marks; shared with the lens clicks
    bool panelOpen = false;
    int lastPresetIndex = -1;
};

} // namespace tv8::app
