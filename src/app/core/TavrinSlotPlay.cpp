// Applying the mutes and selecting a slot. Both start from the slots but reach features above
// them: the drums' solo and mutes, the live input's sounding notes, the preview player and the
// views' refresh, so they live with the hub's owner, which sees them all.
// Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include "app/drums/Drums.h"
#include "app/input/Input.h"
#include "app/preview/Preview.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"

namespace tv8::app {

namespace {

bool validSlot(int slot)
{
    return static_cast<unsigned>(slot) < 4u;
}

} // namespace

// ------ Mute and solo as applied

void Tavrin::applyMutes()
{
    bool anySolo = false;
    for (const TavrinSlot& s : slots)
        anySolo = anySolo || s.soloed;
    for (int i = 0; i < 4; ++i) {
        TavrinSlot& s = slots[static_cast<std::size_t>(i)];
        const bool silence = s.off || s.muted || (anySolo && !s.soloed) || (!anySolo && drums().drumSolo());
        if (silence && !s.silenced)
            input().tv8SilenceSlotEngines(i);
        s.silenced = silence;
    }
    drums().efmApplyDrumMute();
}

// ------ The selected slot

void Tavrin::selectSlot(int slot)
{
    if (!validSlot(slot) || slot == activeSlot || slotSounds().applyingSounds())
        return;
    preview().stopPreview();
    if (!panel().highlightedKeys().empty()) {
        input().releaseVoice(std::nullopt, std::nullopt);
        panel().clearHighlightedKeys();
        hooks.clearPressedKeys();
    }
    // The pedal would otherwise stay down on the slot that no longer hears its release.
    if (panel().sustain() && audioStarted && validSlot(activeSlot))
        port.synthPost(activeSlot, SlotMessage{.kind = SlotMessage::Sustain});
    activeSlot = slot;

    mix().tv8ChainAwake(slot, true);
    viewSong = &tv8ViewSong(slots[static_cast<std::size_t>(slot)]);
    panel().setSustain(panel().sustain(), true);
    panel().sendModWheel(panel().modWheelPercent() / 100, true);
    selectedStep = 1;
    selection().setPatternSelection(editingSeq, editingSeq);
    renderAll();
    slotSounds().syncPadKnobs();
    hooks.soundChanged(slot);
    hooks.paintSlots();
}

} // namespace tv8::app
