#pragma once
// The sets of the slots: which set plays and which is shown, copies into BUILD and between
// the set rows, the REC gate and sets undo steps; the EVOLVE settings, which EVOLVE and the
// FORM share; the song FORM with its commands, its render into CAPTURED and the recipe
// signatures; the set clicks and ACCEPT BUILD. The sets themselves live with each slot,
// reached through the hub, as does the counter that stamps undo steps. Owned by the hub
// (Tavrin::sets()); every call runs with the hub's lock held.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Pattern.h"
#include "model/Sets.h"

namespace tv8::app {

class Edit;
class Hub;
class Input;
class Selection;
class Transport;
struct TavrinSlot;

class Sets {
public:
    Sets(Hub& hub, Transport& transport, Selection& selection, Input& input, Edit& edit);
    Sets(const Sets&) = delete;
    Sets& operator=(const Sets&) = delete;

    // Every point at 50, the motif's level.
    static std::array<double, 16> flatCurve()
    {
        std::array<double, 16> c;
        c.fill(50);
        return c;
    }

    // ------ What the views and other features read
    // The roll and the tools follow the playhead.
    bool followPlay() const { return follow; }
    // EVOLVE's drum develop signature, carried by sets steps.
    const std::string& drumSig() const { return evolveDrumSig; }

    // The flag and the signature put in place: by SYNC, by EVOLVE, by a session read, and by
    // a caller that sets a case up.
    void setFollowPlay(bool on) { follow = on; }
    void setDrumSig(std::string sig) { evolveDrumSig = std::move(sig); }
    // One cached recipe signature replaced, its key kept, for a caller that checks whether
    // the recipe runs again; slot indexes 0..3 and positions 0..15, anything else is ignored.
    void putCachedRecipeSig(std::size_t slot, std::size_t position, std::string sig);

    // ------ The EVOLVE settings, which EVOLVE develops with and the FORM's RANDOM segment
    // of an EVOLVE range is made from (src/app/sets/SetsDevelop.cpp)
    double developAmount() const { return devAmount; }
    double developSeed() const { return devSeed; }
    const std::array<double, 16>& developEnergy() const { return devEnergy; }
    const std::array<double, 16>& developGroove() const { return devGroove; }
    bool developDrums() const { return devDrums; }
    bool developPattern() const { return devPattern; }
    // Values go to the step of 5 and into range; a NaN value changes nothing.
    void setDevelopAmount(double x);
    void developReseed();
    // A new seed 1..9999 other than x; stores nothing.
    double chNewSeed(double x);
    // A point outside 1..16 does nothing.
    void setDevelopEnergy(int point, double x);
    void setDevelopGroove(int point, double x);
    // "rise", "fall", "arch"; any other name is flat. Only the LOOP range's points change.
    void developEnergyShape(const std::string& name);
    void developGrooveShape(const std::string& name);
    void setDevelopDrums(bool on);
    void setDevelopPattern(bool on);
    // The settings put in place as they are, without rounding or a redraw: for a session
    // read, for EVOLVE's first seed and for a caller that sets a case up. A point index
    // outside 0..15 does nothing.
    void putDevelopAmount(double amount) { devAmount = amount; }
    void putDevelopSeed(double seed) { devSeed = seed; }
    void putDevelopDrums(bool on) { devDrums = on; }
    void putDevelopPattern(bool on) { devPattern = on; }
    void putDevelopEnergy(const std::array<double, 16>& curve) { devEnergy = curve; }
    void putDevelopGroove(const std::array<double, 16>& curve) { devGroove = curve; }
    void putDevelopEnergy(std::size_t index, double value)
    {
        if (index < devEnergy.size())
            devEnergy[index] = value;
    }
    void putDevelopGroove(std::size_t index, double value)
    {
        if (index < devGroove.size())
            devGroove[index] = value;
    }

    // ------ Sets (src/app/sets/Sets.cpp)
    // Makes the sets on first use.
    tv8::seq::Sets& tv8Sets(TavrinSlot& slot);
    bool tv8Filled(const tv8::model::Pattern* p);
    // "src" gives the playing set, anything else the shown one; "orig" without sets.
    std::string tv8SetName(TavrinSlot& slot, const std::string& which);
    std::shared_ptr<tv8::model::Pattern> tv8CopyForBuild(const tv8::model::Pattern& source, int index);
    tv8::seq::SetsSnap tv8SetsSnap(TavrinSlot& slot, bool withOrig);
    // The caller points viewSong again afterwards.
    void tv8SetsRestore(TavrinSlot& slot, tv8::seq::SetsSnap snap);
    bool tv8SetsUndo(TavrinSlot& slot);
    double tv8SetsUndoTop(TavrinSlot& slot);
    // -1 without a lens step (or without a pattern), 0 for an unstamped one.
    double tv8PatUndoTop(const tv8::model::Pattern* p);
    bool setView(const std::string& set);
    void bankAltPress();
    // Pattern numbers that are not whole in 1..16 do nothing.
    void swapPatterns(double a, double b);
    void dropToBuild(const std::string& name, double from, double to);
    // Within the selected slot; rows "orig", "cap", "build" (any other name is ORIGINAL).
    // Into ORIGINAL or CAPTURED as a pasted clip (one lens undo step), into BUILD as a copy.
    void copyPatternBetween(const std::string& fromSet, int from, const std::string& toSet, int to);
    void copyPatternInSet(const std::string& set, int from, int to);
    bool recLocked();
    void paintRecGate();
    void seqRecClick();

    // ------ FORM commands (src/app/sets/SetsFormCommands.cpp)
    // Per CAPTURED position of the active slot: -1 no sets or never rendered, 0 as its
    // recipe, 1 differs without hand work, 2 differs and holds hand work.
    std::array<int, 16> formStatus();
    // An empty list when the slot has no sets.
    const std::vector<tv8::seq::Segment>& formSegments();
    // Stores the list in its normal form as one sets step and renders; false when it is
    // the list already stored.
    bool tv8FormCommit(TavrinSlot& slot, std::vector<tv8::seq::Segment> list);
    // A kind other than "plain" or "playback" is refused; positions, sources, AMOUNT and
    // seed are brought into range and unknown recipe ids become "auto".
    bool formSetSegment(tv8::seq::Segment seg);
    bool formRemoveSegment(int at);
    bool formUndoAvailable();
    bool formUndo();
    // SURPRISE ME's pick for a seed: one or two groups on, every recipe "auto". TWIST IT
    // picks with it too.
    void chSurprisePick(tv8::model::ChaosSet& set, const std::vector<tv8::model::Note>& notes,
                        const tv8::model::Pattern& pattern, double seed);
    // The FORM that EVOLVE writes over LOOP range from..to of the slot, from its settings.
    std::vector<tv8::seq::Segment> tv8FormRange(TavrinSlot& slot, int from, int to);

    // ------ Song FORM render and signatures (src/app/sets/SetsRender.cpp)
    std::string tv8RenderSig(const tv8::model::Pattern& pattern);
    // Work a render would lose: a pending result, or notes moved away from the lens original.
    bool tv8Worked(const tv8::model::Pattern* pattern);
    bool tv8Touched(const tv8::model::Pattern* pattern);
    void tv8CarryLens(const tv8::model::Pattern& old, tv8::model::Pattern& neu);
    // 16 new patterns; changes nothing.
    tv8::model::PatternRow tv8RenderRecipe(TavrinSlot& slot);
    std::array<std::string, 16> tv8RecipeSigs(TavrinSlot& slot);
    // lo..hi are 0-based positions replaced whatever they hold; (0, -1) forces none.
    bool tv8Render(TavrinSlot& slot, bool force, bool push, int lo, int hi);

    // ------ Set clicks and ACCEPT BUILD (src/app/sets/SetsClicks.cpp)
    // A click on pattern n of a set row ("orig", "cap", "build"): the set becomes the
    // selected slot's playing and shown set, then bankClick(n, queue) keeps it.
    void tv8CapUpToDate(TavrinSlot& slot);
    void setLabelClick(const std::string& name);
    // A pattern number that is not whole in 1..16 does nothing.
    void setRowClick(const std::string& name, double n, bool queue);
    bool tv8AcceptBuild(TavrinSlot& slot);
    void acceptClick();

private:
    // One slot's recipe signatures.
    struct RecipeSigs {
        std::string key; // the text of everything the recipe read
        std::array<std::string, 16> sigs;
    };

    Hub& hub;
    Transport& transport;
    Selection& selection;
    Input& input;
    Edit& edit;
    bool follow = true;                      // the roll and the tools follow the playhead
    std::string evolveDrumSig;               // EVOLVE's drum develop signature
    std::array<RecipeSigs, 4> recipeSigCache; // by slot id - 1

    // The EVOLVE settings
    double devAmount = 25;                          // percent, 5..100 in steps of 5
    double devSeed = 0;                             // below 1: none chosen yet
    std::array<double, 16> devEnergy = flatCurve(); // 0..100 in steps of 5; 50 as the motif
    std::array<double, 16> devGroove = flatCurve();
    bool devDrums = true;
    bool devPattern = true;
};

// The LOOP range (lo, hi) as whole pattern numbers, 1 <= from <= to <= 16: the range EVOLVE
// develops and the curve shapes act on.
std::pair<int, int> loopRange(double lo, double hi);

} // namespace tv8::app
