// Stand-in for project capture and apply until they land: the songs and sets, transport
// settings, key, slot and drum mix, automation lanes and editor state go across; sounds,
// drum voices, echo and FORM segments do not. Delete this file when the real operations
// exist.
#include "app/Tavrin.h"

#include <cmath>

#include "project/Project.h"
#include "project/ProjectReader.h"

namespace tv8::app {

namespace {

// Copies a pattern list entry by entry through model::jsonClone, keeping null entries as nullptr
// so that each pattern keeps its index.
model::PatternRow cloneSong(const model::PatternRow& song)
{
    model::PatternRow out;
    for (const auto& p : song)
        out.push_back(p ? model::jsonClone(*p) : nullptr);
    return out;
}

} // namespace

// Builds a fresh Project from the hub's current fields, leaving anything not set here at the
// Project's defaults.
project::Project Tavrin::projectCapture()
{
    project::Project r;
    r.meta = meta;
    r.extensions = projectExtensions;
    r.music.random = projectRandom;
    r.music.tempo = bpm;
    r.music.clockDiv = clockDiv;
    // The key fields are truncated toward zero before the cast, so 3.7 is stored as 3 and -2.5 as
    // -2.
    r.music.keyRoot = static_cast<std::int32_t>(std::trunc(keyRoot));
    r.music.keyScale = static_cast<std::int32_t>(std::trunc(keyScale));
    r.music.chain = nextChain;
    r.music.loopFrom = loopLo;
    r.music.loopTo = loopHi;
    r.music.master = instrumentMaster;
    // Exactly four slots are copied by index, so both slots and r.music.slots must hold at least
    // four entries.
    for (std::size_t i = 0; i < 4; ++i) {
        const TavrinSlot& s = slots[i];
        project::Slot& out = r.music.slots[i];
        out.role = s.name;
        out.vol = s.volume;
        out.mute = s.muted;
        out.solo = s.soloed;
        out.off = s.off;
        out.single = s.single;
        out.sets.original = cloneSong(s.song);
        if (s.sets) {
            out.sets.captured = cloneSong(s.sets->captured);
            out.sets.build = cloneSong(s.sets->build);
            out.sets.form.renderSig = s.sets->renderSig;
            out.sets.form.from16 = s.sets->from16;
            out.sets.playing = s.sets->src;
            out.sets.recLock = s.sets->recLock;
            r.editor.slots[i].view = s.sets->view;
        } else {
            out.sets.captured = model::freshSet();
            out.sets.build = model::freshSet();
        }
    }
    r.music.drums.volume = drumVolume;
    r.music.drums.mute = drumMuted;
    r.music.drums.solo = drumSolo;
    // The loop runs over the project's voice count, so drums.params, drums.mute and drums.solo
    // must each be at least that long.
    for (std::size_t v = 0; v < r.music.drums.voices.size(); ++v) {
        r.music.drums.voices[v].params = drums.params[v];
        r.music.drums.voices[v].mute = drums.mute[v];
        r.music.drums.voices[v].solo = drums.solo[v];
    }
    r.music.drums.kit = kitName;
    for (const AutoLane& l : lanes)
        r.music.lanes.push_back({l.param, l.mode, l.hue, l.color});
    r.editor.activeSlot = activeSlot;
    r.editor.editingSeq = editingSeq;
    r.editor.selectedStep = selectedStep;
    r.editor.selectionLo = selLo;
    r.editor.selectionHi = selHi;
    r.editor.drumSync = drumSync;
    return r;
}

project::Report Tavrin::projectApply(const project::Project& r)
{
    project::Report report;
    report.ok = true;
    // Playback is stopped, recording is disarmed and tv8Panic is called before any slot or lane is
    // replaced.
    if (seqRunning())
        stopSequencer();
    if (recArmed)
        setRecArmed(false);
    tv8Panic();
    for (std::size_t i = 0; i < 4; ++i) {
        TavrinSlot& s = slots[i];
        const project::Slot& in = r.music.slots[i];
        s.song = cloneSong(in.sets.original);
        // emplace discards any existing sets, so every slot has sets after an apply, even one that
        // was captured without them.
        seq::Sets& sets = s.sets.emplace();
        sets.captured = cloneSong(in.sets.captured);
        sets.build = cloneSong(in.sets.build);
        sets.src = in.sets.playing;
        sets.view = r.editor.slots[i].view;
        sets.recLock = in.sets.recLock;
        sets.renderSig = in.sets.form.renderSig;
        sets.from16 = in.sets.form.from16;
        s.volume = in.vol;
        s.muted = in.mute;
        s.soloed = in.solo;
        s.off = in.off;
        s.single = in.single;
    }
    lanes.clear();
    for (const project::Lane& l : r.music.lanes) {
        // Lanes whose id is not in autoParams are dropped with a warning, but report.ok stays
        // true.
        if (!autoParams.count(l.id)) {
            report.warn("music.automation: lane \"" + l.id + "\" is not a parameter here, left out");
            continue;
        }
        AutoLane lane;
        lane.param = l.id;
        lane.mode = l.mode;
        lane.hue = l.hue;
        lane.color = l.color;
        lanes.push_back(lane);
    }
    keyRoot = r.music.keyRoot;
    keyScale = r.music.keyScale;
    selectSlot(r.editor.activeSlot);
    selectedStep = r.editor.selectedStep;
    // Bounds given in reverse are ordered here, so (5, 2) is stored as 2..5, and a NaN bound
    // clears both.
    setPatternSelection(r.editor.selectionLo, r.editor.selectionHi);
    drumSync = r.editor.drumSync;
    setInstrumentMaster(r.music.master);
    setTempo(r.music.tempo);
    setClockDiv(r.music.clockDiv);
    // toggleChain flips the flag, so it is called only when the flag differs; afterwards nextChain
    // equals r.music.chain.
    if (nextChain != r.music.chain)
        toggleChain();
    // The loop bounds are assigned as read, with no rounding or clamping to 1..16.
    loopLo = r.music.loopFrom;
    loopHi = r.music.loopTo;
    drumMuted = r.music.drums.mute;
    drumSolo = r.music.drums.solo;
    setDrumVolume(r.music.drums.volume);
    for (std::size_t v = 0; v < r.music.drums.voices.size(); ++v) {
        drums.mute[v] = r.music.drums.voices[v].mute;
        drums.solo[v] = r.music.drums.voices[v].solo;
    }
    kitName = r.music.drums.kit;
    applyMutes();
    editingSeq = r.editor.editingSeq;
    resetSequencer();
    meta = r.meta;
    // viewSong is pointed at the active slot's shown list only after the slots, the selected slot
    // and the sequencer are in place.
    viewSong = &tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);
    renderAll();
    // The session is saved last, after renderAll, so that it holds the state just applied.
    sessionSave();
    return report;
}

} // namespace tv8::app
