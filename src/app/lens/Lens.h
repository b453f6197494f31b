#pragma once
// The lens tools: the EVOLVE and CAPTURE commands with the armed SURE? confirmation, the
// TRANSFORM commands with the DENSITY slider gesture and the MEM memories with their hold.
// What they change lives in the slots' patterns and sets; the EVOLVE settings are the sets'
// (shared with the FORM), and the lens tools are given the sets, TWIST IT, the editors and the
// transport. The one UNDO and the counter that stamps undo steps are the hub's (the sets, the
// roll and TWIST IT stamp theirs with it too). Owned by the hub (Tavrin::lens()); every call
// runs with the hub's lock held, and the timers call back under it from the run thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/Lens.h"
#include "model/Pattern.h"

namespace tv8::app {

class Edit;
class Hub;
class Selection;
class Sets;
class Twist;

class Lens {
public:
    // A TRANSFORM slider being dragged.
    struct XfGesture {
        std::string name;                            // the slider's value name
        std::shared_ptr<tv8::model::Pattern> pattern;
    };
    // A MEM button held down.
    struct XfHold {
        std::shared_ptr<tv8::model::Pattern> pattern; // the shown pattern at the press
        int index = 0;                                // the memory, 0..5
        bool shift = false;                           // the release stores instead of recalling
        bool heard = false;                           // the memory plays for listening
        std::int32_t timer = 0;                       // the 320 ms hear timer; 0 when none
        tv8::model::XfSnap saved;                     // what played before listening
    };

    Lens(Hub& hub, Selection& selection, Edit& edit, Sets& sets, Twist& twist);
    Lens(const Lens&) = delete;
    Lens& operator=(const Lens&) = delete;

    // ------ What the views read
    // The armed confirmation's timer (0 when none) and which one it arms.
    std::int32_t sureTimer() const { return sureTimerId; }
    bool sureEvolve() const { return sureForEvolve; }
    const std::optional<XfGesture>& xfGesture() const { return gesture; }
    const std::optional<XfHold>& xfHold() const { return hold; }

    // ------ EVOLVE and CAPTURE (src/app/lens/LensEvolve.cpp; tv8FormRange with the FORM
    // commands). The range is the LOOP range; the drum pattern list is slot 1's ORIGINAL,
    // also while a generator preview plays. The settings EVOLVE develops with and drumSig
    // are the sets'.
    // The two-press confirmation: true when this press only asked.
    bool armSure(bool evolve);
    void developRangeClick();
    void captureClick();
    // Empty when to < from or no lane of patterns from..to has a hit.
    std::string drumSigOf(int from, int to);
    // Develops patterns from + 1..to of the drum list from pattern from's kit.
    void tv8EvolveDrums(int from, int to);

    // ------ TRANSFORM commands and MEM memories (src/app/lens/LensTransform.cpp)
    // The TRANSFORM guard: CAPTURED shown and its shown pattern filled.
    bool chaosActive();
    // No pattern for a viewed number that is not whole in 1..16.
    std::shared_ptr<tv8::model::Pattern> origEditSeq();
    void xfDo(const std::function<void(tv8::model::Pattern&)>& change);
    void xfDivClick(double n);
    void xfRatchetClick(double n);
    void xfReseedClick();
    void xfSliderInput(const std::string& name, double value);
    void xfSliderChange(const std::string& name);
    void xfOrigClick();
    // An index outside 0..5 does nothing.
    void xfDumpPress(int index, bool shift);
    void xfDumpRelease(bool cancelled);
    // Ends the slider gesture, a held MEM key (its hear timer too) and an armed SURE?, so
    // that none of them acts on the next work.
    void dropGestures();
    // A gesture or a hold put in place as it is, for a caller that sets a case up.
    void putXfGesture(XfGesture g) { gesture = std::move(g); }
    void putXfHold(XfHold h) { hold = std::move(h); }

private:
    Hub& hub;
    Selection& selection;
    Edit& edit;
    Sets& sets;
    Twist& twist;

    // EVOLVE and CAPTURE
    std::int32_t sureTimerId = 0; // the armed confirmation's 2500 ms timer; 0 when none
    bool sureForEvolve = false;   // the armed one: EVOLVE (true) or CAPTURE

    // TRANSFORM and MEM
    std::optional<XfGesture> gesture;
    std::optional<XfHold> hold;
};

} // namespace tv8::app
