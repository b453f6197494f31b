// Clearing and resets: the whole work, or chosen parts of it, back to the factory set-up,
// and the transient state of the work in hand dropped. Factory values are never written
// down here: they are read from a throw-away hub on a silent port, so they always equal
// what a fresh start gives.
// Every function here runs with the hub's lock held. The throw-away hub, its loop and its
// store live only inside the call that builds them and are touched by no other thread.
#include "app/files/Files.h"

#include <memory>

#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/PrivateHub.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/preview/Preview.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "app/twist/Twist.h"
#include "model/Json.h"

namespace tv8::app {

namespace {

const char* const kEchoKnobIds[] = {"knobDrumEchoDiv", "knobDrumEchoFb", "knobDrumEchoTone",
                                    "knobDrumEchoWow", "knobDrumEchoWet", "knobDrumEchoOn"};

// The gestures and the selection of the work in hand.
void dropGestures(Tavrin& hub)
{
    hub.edit().forgetGestures();
    hub.transport().putKeepSetOnBankClick(false);
    hub.twist().clearMessage();
    hub.lens().dropGestures();
}

} // namespace

// ------ Transient state

void Files::projectForget()
{
    hub.preview().stopPreview();
    hub.gen().genEnsure();
    hub.gen().genClose();

    if (hub.transport().seqRunning())
        hub.stopSequencer();
    if (hub.input().recArmed())
        hub.input().setRecArmed(false);

    hub.input().forgetHeld();
    hub.automation().clearTouched();

    hub.mix().tv8Panic();

    if (hub.activeSlot != 0)
        hub.selectSlot(0);

    for (TavrinSlot& s : hub.slots) {
        s.sets.reset();
        s.gate = seq::Gate{};
        s.step = 0;
        s.sounding.clear();
        s.prob.reset();
    }
    hub.viewSong = &hub.slots[0].song;

    hub.gen().forget();
    hub.gen().genEnsure();

    hub.edit().forgetClipboards();
    hub.drums().putDrumClipboard(std::nullopt);

    dropGestures(hub);
    hub.xfStamp.count = 0;
    hub.twist().setOpen(false);
}

// ------ The whole work

void Files::clearAll()
{
    projectForget();
    PrivateHub fresh(hub.random);
    sessionFromJson(fresh.hub.files().sessionToJson());

    hub.mix().tv8SyncChains({true, true, true, true});
    for (int i = 0; i < 4; ++i)
        hub.mix().setSlotGain(i);
    hub.mix().saveSlotMix();
    hub.applyMutes();

    hub.panel().setInstrumentMaster(fresh.hub.panel().instrumentMaster());
    hub.panel().releaseBend();
    hub.panel().sendModWheel(0, false);
    hub.panel().setSustain(false, false);

    hub.tempo().setTempo(fresh.hub.tempo().bpm());
    hub.tempo().setClockDiv(fresh.hub.tempo().clockDiv());
    clearDrumSoundFrom(fresh.hub);

    hub.editingSeq = 1;
    hub.selectedStep = 1;
    hub.selection().setPatternSelection(1, 1);
    hub.resetSequencer();

    hub.hooks.renderAutoLanes();
    hub.hooks.paintSlots();
    hub.renderAll();
    sessionSave();
}

// ------ Chosen parts

void Files::clearSome(const ClearWhat& what)
{
    const bool patterns =
        what.original || what.captured || what.build || what.automation || what.drumPatterns;
    if (!patterns && !what.slotSound && !what.drumSound)
        return;
    hub.preview().stopPreview();
    if (patterns) {
        hub.input().forgetHeld();
    }
    hub.mix().tv8Panic();

    std::unique_ptr<PrivateHub> fresh;
    json::Value freshSlots;
    if (what.slotSound || what.drumSound) {
        fresh = std::make_unique<PrivateHub>(hub.random);
        if (what.slotSound)
            freshSlots = *fresh->hub.files().sessionToJson().get("slots");
    }

    for (int i = 0; i < 4; ++i) {
        if (!what.allSlots && i != hub.activeSlot)
            continue;
        TavrinSlot& slot = hub.slots[static_cast<std::size_t>(i)];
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
                if (i == hub.activeSlot)
                    hub.twist().setOpen(false);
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
        hub.automation().clearLanes();
    // The kit's patterns live in the first slot's ORIGINAL, whichever slot is active.
    if (what.drumPatterns)
        for (auto& p : hub.slots[0].song)
            if (p)
                for (auto& lane : p->drums)
                    if (lane)
                        *lane = model::DrumLane{};
    if (what.drumSound)
        clearDrumSoundFrom(fresh->hub);

    hub.viewSong = &hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    dropGestures(hub);
    if (patterns)
        hub.updateBankState();
    hub.hooks.renderAutoLanes();
    hub.hooks.renderDrumGrid();
    hub.hooks.paintSlots();
    hub.renderAll();
    sessionSave();
}

// ------ The drum kit's sound

void Files::clearDrumSoundFrom(Tavrin& source)
{
    hub.drums().setDrumVolume(source.drums().drumVolume());
    hub.drums().putDrumMuted(false);
    hub.drums().putDrumSolo(false);
    // The keys the kit restores from at start.
    hub.persistRaw("drumMuted", "0");
    hub.persistRaw("drumSolo", "0");
    hub.drums().efmApplyDrumMute();
    hub.drums().putVoiceMutes({});
    hub.drums().putVoiceSolos({});
    for (int v = 0; v < 11; ++v) {
        const mix::DrumParams& p = source.drums().params()[static_cast<std::size_t>(v)];
        hub.drums().drumSetParam(v, "level", p.level);
        hub.drums().drumSetParam(v, "tune", p.tune);
        hub.drums().drumSetParam(v, "tone", p.tone);
        hub.drums().drumSetParam(v, "decay", p.decay);
        hub.drums().drumSetParam(v, "send", p.send);
        hub.drums().putFm(v, source.drums().fm()[static_cast<std::size_t>(v)]);
        hub.drums().drumPushVoice(v);
    }
    hub.drums().putSelectedVoice(0);
    hub.drums().setDrumChip(source.drums().chip());
    hub.drums().drumFmSave();
    hub.hooks.drumFmPaintPanel();
    for (const char* id : kEchoKnobIds) {
        Knob* mine = hub.knobs().knob(id);
        const Knob* theirs = source.knobs().knob(id);
        if (mine && theirs)
            mine->set(theirs->value, false);
    }
}

} // namespace tv8::app
