#pragma once
// A hub with work in every part the session carries: notes in all four slots, sets with
// CAPTURED, BUILD and FORM segments, lanes, the KEY, LOOP, EVOLVE curves, voice, CHIP MODE
// and reverb settings, mix flags and the editing state. The transport stays stopped, and
// no pattern has a DIV or DENSITY lens or is a scale-bound free-note pattern: the session
// reader bakes those on purpose, so a round trip would not give the same text.
#include <memory>
#include <string>

#include "app/automation/Automation.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/Pattern.h"

namespace tv8test {

// The parameter ids the busy lanes use: the first registered ones, or two made up here
// when the hub registers fewer.
inline std::vector<std::string> busyLaneIds(tv8::app::Tavrin& hub)
{
    std::vector<std::string> ids(hub.automation().paramOrder().begin(), hub.automation().paramOrder().end());
    for (const char* id : {"knobBusyLaneA", "knobBusyLaneB"}) {
        if (ids.size() >= 2)
            break;
        tv8::model::AutoParam p;
        p.id = id;
        p.label = id;
        hub.automation().addParam(p);
        ids.push_back(id);
    }
    ids.resize(2);
    return ids;
}

// Notes in every pattern of the row; `salt` keeps rows apart.
inline void fillRow(tv8::model::PatternRow& row, int salt, const std::vector<std::string>& laneIds)
{
    for (std::size_t k = 0; k < row.size(); ++k) {
        tv8::model::Pattern& p = *row[k];
        p.part.usesNotes = true;
        p.part.notes.clear();
        for (int n = 0; n < 4; ++n) {
            auto note = std::make_shared<tv8::model::Note>();
            note->s = n * 4 + (static_cast<int>(k) + salt) % 3;
            note->l = 1 + n % 2;
            note->p = 40 + salt * 5 + static_cast<int>(k) + n * 3;
            note->v = 0.5 + 0.1 * n;
            note->r = n == 2 ? 3 : 0;
            p.part.notes.push_back(note);
        }
        p.part.gateLength = 4 + salt % 3;
        p.length = 12 + static_cast<double>(k % 5);
        p.next = static_cast<double>((k + 1) % 16 + 1);
        auto& lane = p.ensureAutoLane(laneIds[k % 2]);
        lane.points[static_cast<std::size_t>(k % 16)] = 0.25 + 0.01 * salt;
        p.tv8Filled = true;
    }
}

inline void makeBusy(tv8::app::Tavrin& hub)
{
    const std::vector<std::string> ids = busyLaneIds(hub);
    for (int i = 0; i < 4; ++i) {
        tv8::app::TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        fillRow(s.song, i, ids);
        tv8::seq::Sets& sets = hub.sets().tv8Sets(s);
        fillRow(sets.captured, 10 + i, ids);
        fillRow(sets.build, 20 + i, ids);
        sets.src = i == 1 ? "cap" : "orig";
        sets.view = i == 1 ? "build" : "cap";
        sets.recLock = i % 2 == 0;
        tv8::seq::Segment a;
        a.at = 1;
        tv8::seq::Segment b;
        b.at = 5 + i;
        b.kind = "playback";
        b.src = 2;
        sets.segments = {a, b};
        for (std::size_t k = 0; k < 16; ++k)
            sets.renderSig[k] = k % 3 ? std::string(16, static_cast<char>('a' + k % 6)) : "";
        sets.from16 = i == 3;
        s.muted = i == 1;
        s.soloed = i == 2;
        s.single = i == 3;
        s.volume = 0.5 + 0.1 * i;
    }
    // Drums live in the first slot's ORIGINAL.
    for (int k = 0; k < 16; ++k)
        for (int v = 0; v < 11; v += 3)
            hub.drums().drumSetStep(k + 1, v, (k + v) % 16, true);

    // A lens step that sets the stamps: no DIV, full density.
    tv8::model::Pattern& lensed = *hub.slots[2].song[3];
    tv8::model::Xf xf;
    tv8::model::XfSnap snap;
    snap.notes.push_back(tv8::model::Note{0, 1, 50, 0.8, 0, false, false});
    snap.t = 5;
    xf.undo.push_back(snap);
    lensed.xf = xf;
    hub.xfStamp.count = 5;

    tv8::synths::SlotVoice voice = hub.slots[1].voice;
    voice.delay = true;
    voice.feedback = 0.55;
    voice.sync = true;
    voice.div = 3;
    hub.slotSounds().setSlotVoice(1, voice);
    tv8::synths::SlotChip chip;
    chip.on = true;
    chip.wave = 3;
    chip.arp = 2;
    hub.slotSounds().setSlotChip(2, chip);
    tv8::synths::SlotReverb reverb;
    reverb.on = true;
    reverb.size = 0.8;
    hub.slotSounds().setSlotReverb(3, reverb);

    for (std::size_t i = 0; i < 2; ++i) {
        tv8::model::AutoLane l;
        l.param = ids[i];
        l.mode = i ? "smooth" : "step";
        l.hue = 40.5 + 100 * static_cast<double>(i);
        l.color = "hsl(" + tv8::json::jsNumber(l.hue) + ", 72%, 62%)";
        hub.automation().putLane(l);
    }

    hub.tempo().setTempo(133);
    hub.tempo().setClockDiv(8);
    hub.edit().putKey(2, 1);
    hub.selection().setLoopRange(3, 9);
    hub.input().putRecMode("replace");
    hub.input().putRecQuantize(false);
    hub.input().putVelocityMode(false);
    hub.selection().putChain(true);
    hub.sets().putDevelopAmount(40);
    hub.sets().putDevelopSeed(77);
    hub.sets().putDevelopDrums(false);
    for (std::size_t k = 0; k < 16; ++k) {
        hub.sets().putDevelopEnergy(k, static_cast<double>(k * 5));
        hub.sets().putDevelopGroove(k, static_cast<double>(100 - k * 5));
    }
    hub.transport().putDrumSync(false);
    tv8::json::Value gen;
    gen.set("val", tv8::json::numberValue(0.25));
    gen.set("en", tv8::json::numberValue(-0.5));
    hub.gen().genSettingsFromJson(gen);

    hub.activeSlot = 2;
    hub.viewSong = &hub.tv8ViewSong(hub.slots[2]);
    hub.editingSeq = 4;
    hub.selectedStep = 7;
    hub.selection().setPatternSelection(3, 6);
}

} // namespace tv8test
