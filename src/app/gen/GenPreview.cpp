// Idea generator: the preview overlay (play, swap, stop), the seed preview of the idea
// itself, and CONVERT into the slots' ORIGINAL patterns with its one level of undo.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/Hub.h"
#include "app/genmath/GenIdea.h"
#include "app/slots/Mix.h"
#include "app/transport/Transport.h"
#include "model/SeqCore.h"

namespace tv8::app {

// Returns before making any state when the variation is null. Otherwise it stops a running
// sequencer, puts the overlay in place, rewinds the engine and starts the sequencer again.
void Gen::genPlayPreview(std::shared_ptr<GenVariation> variation, int index)
{
    if (!variation)
        return;
    genEnsure();
    if (transport.seqRunning())
        hub.stopSequencer();
    // A variation with bars below 1 (for example 0) gets 1, so the overlay always has at least
    // pattern 1 to wrap over.
    genPreview = GenPreview{variation->songs, variation->drums, std::max(1, variation->bars)};
    genState->playing = index;
    mix.tv8SleepTick();
    // An existing engine state is kept but rewound to pattern 1, with its queued sequence and
    // pending entry dropped, so the preview starts from the top. Without one, a fresh state is
    // built from slot 0's playing list.
    if (transport.engineState()) {
        seq::EngineState s = *transport.engineState();
        s.playback.currentSequenceNumber = 1;
        s.playback.queuedSequence.reset();
        s.playback.pendingEnter.reset();
        s.running = false;
        transport.putEngineState(s);
    } else {
        transport.putEngineState(
            seq::seqInitialState(hub.tv8PlaySong(hub.slots[0]), 1, false));
    }
    // Stays false until genPaint works it out from the running transport and the overlay.
    genState->previewPlaying = false;
    hub.startSequencer();
}

// Works without a state too. In that case only the overlay is dropped, since `playing` lives in
// the state. The sequencer is stopped before the overlay goes.
void Gen::genStopPreview()
{
    if (transport.seqRunning())
        hub.stopSequencer();
    genPreview.reset();
    if (genState)
        genState->playing = -1;
}

// Replaces only the overlay's lists. The transport is neither stopped nor rewound, so a running
// preview carries on at its current pattern with the new material. Does nothing without an
// overlay.
void Gen::genSwapPreview(const GenVariation& variation)
{
    if (!genPreview)
        return;
    genPreview->songs = variation.songs;
    genPreview->drums = variation.drums;
    genPreview->bars = std::max(1, variation.bars);
}

// True only when not told `stopped`, while the transport runs and an overlay exists. For example,
// genPaint(true) always clears previewPlaying. Without a state it only returns the value.
bool Gen::genPaint(bool stopped)
{
    const bool on = !stopped && transport.seqRunning() && genPreview.has_value();
    if (genState)
        genState->previewPlaying = on;
    return on;
}

std::shared_ptr<Gen::GenVariation> Gen::genSeedPreview()
{
    if (!genProj)
        return nullptr;
    const gen::Proj& proj = *genProj;
    auto v = std::make_shared<GenVariation>();
    // Each slot gives 16 patterns from its read song set. An entry missing or past the row's end
    // becomes the default sequence for that index, and each is cloned with its notes so the
    // preview never writes into the slots.
    for (std::size_t k = 0; k < 4; ++k) {
        const model::PatternRow& row =
            hub.tv8SetArr(hub.slots[k], proj.slots[k].songSet);
        model::PatternRow& out = v->songs[k];
        for (std::size_t p = 0; p < 16; ++p) {
            const auto& src = p < row.size() && row[p] ? row[p] : model::makeDefaultSequence(int(p));
            auto clone = model::melodicClone(*src);
            clone->part.notes = model::cloneNotes(src->part.notes);
            clone->next = std::numeric_limits<double>::quiet_NaN();
            out.push_back(std::move(clone));
        }
    }
    // Drum pattern p takes its start and length from slot 0's clone p, so the drums line up with
    // the first slot. Its 11 lanes take the idea's steps and velocities.
    for (std::size_t p = 0; p < 16; ++p) {
        auto d = model::makeDefaultSequence(static_cast<int>(p));
        d->start = v->songs[0][p]->start;
        d->length = v->songs[0][p]->length;
        d->direction = 3;
        for (std::size_t k = 0; k < 11; ++k) {
            model::DrumLane lane;
            lane.pattern = proj.drums[p][k].on;
            lane.velocity = proj.drums[p][k].vel;
            d->drums[k] = lane;
        }
        v->drums.push_back(std::move(d));
    }
    // An idea without bars still previews one bar.
    v->bars = std::max(1, proj.nBars);
    return v;
}

void Gen::genConvert(const GenVariation& variation)
{
    genEnsure();
    // Only the first n bars are written, n being the idea's bar count held to 0..16. Without a
    // read idea nothing is written, but the undo is still recorded.
    const int n = genProj ? std::clamp(genProj->nBars, 0, 16) : 0;
    // Captures every slot's whole song and its set names before anything changes, so undo restores
    // all of them, not just the written bars.
    GenState::Undo undo;
    for (std::size_t k = 0; k < 4; ++k) {
        for (const auto& p : hub.slots[k].song)
            undo.song[k].push_back(p ? model::jsonClone(*p) : nullptr);
        if (hub.slots[k].sets)
            undo.sets[k] = std::make_pair(hub.slots[k].sets->src, hub.slots[k].sets->view);
    }
    genStopPreview();

    for (std::size_t k = 0; k < 4; ++k) {
        model::PatternRow& song = hub.slots[k].song;
        const model::PatternRow& from = variation.songs[k];
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            // A pattern missing on either side is skipped, never created.
            if (i >= song.size() || i >= from.size() || !song[i] || !from[i])
                continue;
            model::assignMelodic(*song[i], *model::melodicClone(*from[i]));
            song[i]->tv8Filled = false;
        }
        if (hub.slots[k].sets) {
            hub.slots[k].sets->src = "orig";
            hub.slots[k].sets->view = "orig";
        }
    }
    // The drums are written into slot 0's song. A lane the variation lacks becomes an empty
    // DrumLane, which clears the old one.
    model::PatternRow& drums = hub.slots[0].song;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) && i < drums.size(); ++i) {
        if (!drums[i])
            continue;
        const model::Pattern* src =
            i < variation.drums.size() ? variation.drums[i].get() : nullptr;
        for (const char* name : {"BD", "SD", "CH", "OH", "LT", "MT", "HT", "RS", "HC", "CY", "RD"}) {
            const auto li = static_cast<std::size_t>(model::drumKeyIndex(name));
            drums[i]->drums[li] =
                src && src->drums[li] ? *src->drums[li] : model::DrumLane{};
        }
    }
    // A new CONVERT replaces any earlier undo, so only one level is kept.
    genState->undo = std::move(undo);
    hub.viewSong =
        &hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    hub.renderAll();
}

void Gen::genUndoConvert()
{
    if (!genState || !genState->undo)
        return;
    // Taken out and reset before restoring, so an undo can be used only once.
    GenState::Undo undo = std::move(*genState->undo);
    genState->undo.reset();
    genStopPreview();
    for (std::size_t k = 0; k < 4; ++k) {
        model::PatternRow& song = hub.slots[k].song;
        const model::PatternRow& saved = undo.song[k];
        // Only patterns present both now and in the saved copy are restored. Their drum lanes come
        // back with them, which also undoes the drum write into slot 0.
        for (std::size_t i = 0; i < song.size() && i < saved.size(); ++i) {
            if (!song[i] || !saved[i])
                continue;
            model::assignMelodic(*song[i], *saved[i]);
            // Exactly as saved: a pattern that played its steps must not come back marked
            // as playing notes, nor lose its notes' flags.
            song[i]->part.usesNotes = saved[i]->part.usesNotes;
            song[i]->part.notes = model::jsonCloneNotes(saved[i]->part.notes);
            song[i]->tv8Filled = saved[i]->tv8Filled;
            song[i]->drums = saved[i]->drums;
        }
        // Set names come back only for a slot that has sets now and had them when saved.
        if (hub.slots[k].sets && undo.sets[k]) {
            hub.slots[k].sets->src = undo.sets[k]->first;
            hub.slots[k].sets->view = undo.sets[k]->second;
        }
    }
    hub.viewSong =
        &hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    hub.renderAll();
}

} // namespace tv8::app
