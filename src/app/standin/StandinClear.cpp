// Stand-in for the partial reset until clearing lands: the pattern parts (ORIGINAL,
// CAPTURED, BUILD, automation, drum patterns) are reset as the real one does; the sound
// parts, which need a throw-away hub read through the session, are left alone.
// Delete this file when the real operation exists.
#include "app/Tavrin.h"

namespace tv8::app {

// Resets the chosen pattern data of the active slot, or of all four slots, then redraws and saves
// the session. It returns at once when no flag is set. Otherwise it stops the preview, clears the
// record and step-entry holds only for pattern clears, and silences every slot through tv8Panic
// before any data changes. ORIGINAL keeps each pattern's drums and automation. CAPTURED or BUILD
// send a source or view that pointed at the cleared set back to "orig". The two sound flags lead
// only to the panic and the redraw here.
void Tavrin::clearSome(const ClearWhat& what)
{
    const bool patterns = what.original || what.captured || what.build || what.automation
        || what.drumPatterns;
    if (!patterns && !what.slotSound && !what.drumSound)
        return;
    stopPreview();
    if (patterns) {
        recHeld.clear();
        recReplaceGroup.clear();
        stepEntryKeys.clear();
    }
    // Runs even for sound-only clears, and reaches all four slots whatever allSlots says.
    tv8Panic();

    for (int i = 0; i < 4; ++i) {
        if (!what.allSlots && i != activeSlot)
            continue;
        TavrinSlot& slot = slots[static_cast<std::size_t>(i)];
        if (what.original) {
            for (std::size_t j = 0; j < slot.song.size(); ++j) {
                model::Pattern& old = *slot.song[j];
                auto fresh = model::makeDefaultSequence(static_cast<int>(j));
                fresh->drums = old.drums;
                fresh->automation = old.automation;
                fresh->hasAutomation = old.hasAutomation;
                // Move-assigned into the existing object, so the pointer held in slot.song[j]
                // stays the same.
                old = std::move(*fresh);
            }
        }
        if (slot.sets && (what.captured || what.build)) {
            seq::Sets& sets = *slot.sets;
            if (what.captured) {
                sets.captured = model::freshSet();
                sets.segments.clear();
                sets.renderSig.fill("");
                sets.from16 = false;
                if (sets.src == "cap")
                    sets.src = "orig";
                if (sets.view == "cap")
                    sets.view = "orig";
            }
            if (what.build) {
                sets.build = model::freshSet();
                if (sets.src == "build")
                    sets.src = "orig";
                if (sets.view == "build")
                    sets.view = "orig";
            }
            // Undo is dropped whenever either set is cleared.
            sets.undo.clear();
        }
        if (what.automation) {
            auto strip = [](model::PatternRow& row) {
                for (auto& p : row)
                    p->automation.clear();
            };
            strip(slot.song);
            if (slot.sets) {
                strip(slot.sets->captured);
                strip(slot.sets->build);
            }
        }
    }
    // Lanes are cleared only when every slot is chosen.
    if (what.automation && what.allSlots)
        lanes.clear();
    if (what.drumPatterns) {
        // Only slot 0's patterns are reset, whatever allSlots says; null lanes are skipped.
        for (auto& p : slots[0].song)
            for (auto& lane : p->drums)
                if (lane)
                    *lane = model::DrumLane{};
    }

    // Re-pointed because the active slot's view may now read "orig".
    viewSong = &tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);
    rollGesture.reset();
    if (patterns)
        updateBankState();
    hooks.renderAutoLanes();
    hooks.renderDrumGrid();
    hooks.paintSlots();
    renderAll();
    sessionSave();
}

} // namespace tv8::app
