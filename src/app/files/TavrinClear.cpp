// Clearing and resets: the whole work, or chosen parts of it, back to the factory set-up,
// and the transient state of the work in hand dropped. Factory values are never written
// down here: they are read from a throw-away hub on a silent port, so they always equal
// what a fresh start gives.
// Every function here runs with the hub's lock held. The throw-away hub, its loop and its
// store live only inside the call that builds them and are touched by no other thread.
#include "app/core/Tavrin.h"

#include <memory>

#include "app/automation/Automation.h"
#include "app/core/PrivateHub.h"
#include "app/drums/DrumState.h"
#include "app/edit/EditState.h"
#include "app/gen/IdeaState.h"
#include "app/input/Input.h"
#include "app/lens/LensState.h"
#include "app/slots/Knob.h"
#include "app/slots/PanelState.h"
#include "app/transport/Transport.h"
#include "app/twist/TwistState.h"
#include "model/Json.h"

namespace tv8::app {

namespace {

const char* const kEchoKnobIds[] = {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone",
                                    "knobDrumEchoWow", "knobDrumEchoWet", "knobDrumEchoOn"};

// The gestures and the selection of the work in hand.
void dropGestures(Tavrin& hub)
{
    hub.edit->rollNote.reset();
    hub.edit->rollGesture.reset();
    hub.edit->velGesture.reset();
    hub.transport().putKeepSetOnBankClick(false);
    hub.twist->twistMessage.clear();
    hub.lens->xfGesture.reset();
    if (hub.lens->xfHold) {
        // A held MEM key's hear timer would otherwise play a memory into the next work.
        hub.loop.cancel(hub.lens->xfHold->timer);
        hub.lens->xfHold.reset();
    }
    // An armed SURE? would let one press develop or capture over the next work unasked.
    hub.loop.cancel(hub.lens->sureTimer);
    hub.lens->sureTimer = 0;
}

} // namespace

// ------ Transient state

void Tavrin::projectForget()
{
    stopPreview();
    genEnsure();
    genClose();

    if (transport().seqRunning())
        transport().stopSequencer();
    if (input().recArmed())
        input().setRecArmed(false);

    input().forgetHeld();
    automation().clearTouched();

    tv8Panic();

    if (activeSlot != 0)
        selectSlot(0);

    for (TavrinSlot& s : slots) {
        s.sets.reset();
        s.gate = seq::Gate{};
        s.step = 0;
        s.sounding.clear();
        s.prob.reset();
    }
    viewSong = &slots[0].song;

    idea->genPreview.reset();
    idea->genState.reset();
    idea->genProj.reset();
    genEnsure();

    edit->clipboard.reset();
    edit->drumClipboard.reset();

    dropGestures(*this);
    lens->xfStamp.count = 0;
    twist->twistOpen = false;
}

// ------ The whole work

void Tavrin::clearAll()
{
    projectForget();
    PrivateHub fresh(random);
    sessionFromJson(fresh.hub.sessionToJson());

    tv8SyncChains({true, true, true, true});
    for (int i = 0; i < 4; ++i)
        setSlotGain(i);
    saveSlotMix();
    applyMutes();

    setInstrumentMaster(fresh.hub.panel->instrumentMaster);
    input().releaseBend();
    input().sendModWheel(0, false);
    input().setSustain(false, false);

    transport().setTempo(fresh.hub.transport().bpm());
    transport().setClockDiv(fresh.hub.transport().clockDiv());
    clearDrumSoundFrom(fresh.hub);

    editingSeq = 1;
    selectedStep = 1;
    transport().setPatternSelection(1, 1);
    transport().resetSequencer();

    hooks.renderAutoLanes();
    hooks.paintSlots();
    transport().renderAll();
    sessionSave();
}

// ------ Chosen parts

void Tavrin::clearSome(const ClearWhat& what)
{
    const bool patterns =
        what.original || what.captured || what.build || what.automation || what.drumPatterns;
    if (!patterns && !what.slotSound && !what.drumSound)
        return;
    stopPreview();
    if (patterns) {
        input().forgetHeld();
    }
    tv8Panic();

    std::unique_ptr<PrivateHub> fresh;
    json::Value freshSlots;
    if (what.slotSound || what.drumSound) {
        fresh = std::make_unique<PrivateHub>(random);
        if (what.slotSound)
            freshSlots = *fresh->hub.sessionToJson().get("slots");
    }

    for (int i = 0; i < 4; ++i) {
        if (!what.allSlots && i != activeSlot)
            continue;
        TavrinSlot& slot = slots[static_cast<std::size_t>(i)];
        if (what.original) {
            // The objects stay the ones the slot and everyone else hold; only their content
            // becomes the default, drums and automation kept.
            for (std::size_t j = 0; j < slot.song.size(); ++j) {
                if (!slot.song[j])
                    continue;
                model::Pattern& old = *slot.song[j];
                auto made = model::makeDefaultSequence(static_cast<int>(j));
                made->drums = old.drums;
                made->automation = old.automation;
                made->hasAutomation = old.hasAutomation;
                old = std::move(*made);
            }
        }
        if (slot.sets && (what.captured || what.build)) {
            seq::Sets& sets = *slot.sets;
            if (what.captured) {
                sets.captured = model::freshSet();
                sets.segments.clear();
                sets.renderSig.fill(std::string());
                sets.from16 = false;
                if (sets.src == "cap")
                    sets.src = "orig";
                if (sets.view == "cap")
                    sets.view = "orig";
                if (i == activeSlot)
                    twist->twistOpen = false;
            }
            if (what.build) {
                sets.build = model::freshSet();
                if (sets.src == "build")
                    sets.src = "orig";
                if (sets.view == "build")
                    sets.view = "orig";
            }
            sets.undo.clear();
        }
        if (what.automation) {
            auto strip = [](model::PatternRow& row) {
                for (auto& p : row)
                    if (p)
                        p->automation.clear();
            };
            strip(slot.song);
            if (slot.sets) {
                strip(slot.sets->captured);
                strip(slot.sets->build);
            }
        }
        if (what.slotSound && freshSlots.kind == json::Kind::Array && freshSlots.arr.size() == 4)
            slotSoundFromJson(i, freshSlots.arr[static_cast<std::size_t>(i)]);
    }
    if (what.automation && what.allSlots)
        automation().clearLanes();
    // The kit's patterns live in the first slot's ORIGINAL, whichever slot is active.
    if (what.drumPatterns)
        for (auto& p : slots[0].song)
            if (p)
                for (auto& lane : p->drums)
                    if (lane)
                        *lane = model::DrumLane{};
    if (what.drumSound)
        clearDrumSoundFrom(fresh->hub);

    viewSong = &transport().tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);
    dropGestures(*this);
    if (patterns)
        transport().updateBankState();
    hooks.renderAutoLanes();
    hooks.renderDrumGrid();
    hooks.paintSlots();
    transport().renderAll();
    sessionSave();
}

// ------ The drum kit's sound

void Tavrin::clearDrumSoundFrom(Tavrin& source)
{
    setDrumVolume(source.panel->drumVolume);
    drums->drumMuted = false;
    drums->drumSolo = false;
    // The keys the kit restores from at start.
    persistRaw("drumMuted", "0");
    persistRaw("drumSolo", "0");
    efmApplyDrumMute();
    drums->mute.fill(false);
    drums->solo.fill(false);
    for (int v = 0; v < 11; ++v) {
        const mix::DrumParams& p = source.drums->params[static_cast<std::size_t>(v)];
        drumSetParam(v, "level", p.level);
        drumSetParam(v, "tune", p.tune);
        drumSetParam(v, "tone", p.tone);
        drumSetParam(v, "decay", p.decay);
        drumSetParam(v, "send", p.send);
        drums->fm[static_cast<std::size_t>(v)] = source.drums->fm[static_cast<std::size_t>(v)];
        drumPushVoice(v);
    }
    drums->selectedVoice = 0;
    setDrumChip(source.drums->chip);
    drumFmSave();
    hooks.drumFmPaintPanel();
    for (const char* id : kEchoKnobIds) {
        Knob* mine = knob(id);
        const Knob* theirs = source.knob(id);
        if (mine && theirs)
            mine->set(theirs->value, false);
    }
}

} // namespace tv8::app
