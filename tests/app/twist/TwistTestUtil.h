#pragma once
// A hub on the clock port (TransportRig) whose active slot shows CAPTURED, with helpers to
// fill the shown pattern and to switch TWIST IT on with chosen groups, AMOUNT and seed.
#include <memory>
#include <vector>

#include "app/TransportTestUtil.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"

namespace tv8test {

inline std::vector<tv8::model::Note> melody8()
{
    return {note(0, 60), note(2, 62), note(4, 64), note(6, 65),
            note(8, 67), note(10, 69), note(12, 71), note(14, 72)};
}

// n notes spread over the 16 steps, a few pitches apart, lengths and velocities varied.
inline std::vector<tv8::model::Note> spread(int n)
{
    std::vector<tv8::model::Note> out;
    for (int i = 0; i < n; ++i)
        out.push_back(note(static_cast<double>(i * 16 / n) + (i % 3) * 0.1, 48 + (i * 7) % 19, 0.25 + (i % 4) * 0.25,
                           0.5 + (i % 5) * 0.1));
    return out;
}

struct TwistRig : TransportRig {
    // Shows CAPTURED on the active slot with pattern n holding the notes, and views n.
    tv8::model::Pattern& show(const std::vector<tv8::model::Note>& notes, int n = 1)
    {
        tv8::app::Tavrin& h = *hub;
        tv8::app::TavrinSlot& slot = h.slots[static_cast<std::size_t>(h.activeSlot)];
        h.sets().tv8Sets(slot).view = "cap";
        h.viewSong = &h.tv8ViewSong(slot);
        tv8::model::Pattern& p = *slot.sets->captured[static_cast<std::size_t>(n - 1)];
        p.part.notes = tv8::chaos::toPtrs(notes);
        p.part.usesNotes = true;
        p.tv8Filled = true;
        h.editingSeq = n;
        return p;
    }

    // As the user gets there: ORIGINAL pattern n holds the notes, CAPTURED is rendered from
    // it and shown, pattern n viewed. Opening TWIST IT then finds CAPTURED up to date.
    tv8::model::Pattern& showRendered(const std::vector<tv8::model::Note>& notes, int n = 1)
    {
        tv8::app::Tavrin& h = *hub;
        tv8::app::TavrinSlot& slot = h.slots[static_cast<std::size_t>(h.activeSlot)];
        tv8::model::Pattern& o = *slot.song[static_cast<std::size_t>(n - 1)];
        o.part.notes = tv8::chaos::toPtrs(notes);
        o.part.usesNotes = true;
        h.editingSeq = n;
        h.sets().setLabelClick("cap");
        return *h.rollSeqPtr();
    }

    // One control that sets the groups, AMOUNT and seed.
    void twist(std::array<bool, 3> groups, double amount, double seed = 1)
    {
        hub->twist().chChange([&](tv8::model::ChaosState& s) {
            s.set.groups = groups;
            s.set.amount = amount;
            s.seed = seed;
        });
    }

    std::vector<tv8::model::Note> shownNotes() { return tv8::chaos::notesVal(hub->rollSeqPtr()->part.notes); }
};

} // namespace tv8test
