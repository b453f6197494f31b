// Idea generator: the preview overlay (play, swap, stop), the seed preview of the idea
// itself, and CONVERT into the slots' ORIGINAL patterns with its one level of undo.
// Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/gen/GenIdea.h"
#include "app/gen/IdeaState.h"
#include "app/transport/Transport.h"
#include "model/SeqCore.h"

namespace tv8::app {

// Plays a variation through the overlay: a running sequencer is stopped first, the overlay takes
// the variation's song rows and drums with at least one bar, and playing records the index (-2 for
// the seed). A null variation changes nothing.
void Tavrin::genPlayPreview(std::shared_ptr<GenVariation> variation, int index)
{
    if (!variation)
        return;
    genEnsure();
    if (transport().seqRunning())
        transport().stopSequencer();
    idea->genPreview = GenPreview{variation->songs, variation->drums, std::max(1, variation->bars)};
    idea->genState->playing = index;
    tv8SleepTick();
    // An existing engine state is set to sequence 1 with nothing queued or pending and not
    // running, so the preview does not resume where the last run stopped. Without a state, a fresh
    // one is built from slot 0's play song.
    if (transport().engineState()) {
        seq::EngineState s = *transport().engineState();
        s.playback.currentSequenceNumber = 1;
        s.playback.queuedSequence.reset();
        s.playback.pendingEnter.reset();
        s.running = false;
        transport().putEngineState(s);
    } else {
        transport().putEngineState(seq::seqInitialState(transport().tv8PlaySong(slots[0]), 1, false));
    }
    idea->genState->previewPlaying = false;
    transport().startSequencer();
}

// Stops the sequencer, drops the overlay and marks nothing playing. previewPlaying is left alone,
// so callers that show the result follow with genPaint, as genStop does.
void Tavrin::genStopPreview()
{
    if (transport().seqRunning())
        transport().stopSequencer();
    idea->genPreview.reset();
    if (idea->genState)
        idea->genState->playing = -1;
}

// Replaces the overlay's lists without stopping the sequencer, so another variation plays without
// a restart. With no overlay engaged, it does nothing.
void Tavrin::genSwapPreview(const GenVariation& variation)
{
    if (!idea->genPreview)
        return;
    idea->genPreview->songs = variation.songs;
    idea->genPreview->drums = variation.drums;
    idea->genPreview->bars = std::max(1, variation.bars);
}

bool Tavrin::genPaint(bool stopped)
{
    // The preview counts as playing only when not told it stopped, the sequencer runs and the
    // overlay is present. The flag is stored and returned.
    const bool on = !stopped && transport().seqRunning() && idea->genPreview.has_value();
    if (idea->genState)
        idea->genState->previewPlaying = on;
    return on;
}

// Builds a variation from the idea itself. Each of the four slots gets sixteen patterns from the
// arrangement named by its songSet, with a default sequence where a position is missing or null,
// each cloned with its own copy of the notes.
std::shared_ptr<Tavrin::GenVariation> Tavrin::genSeedPreview()
{
    if (!idea->genProj)
        return nullptr;
    const gen::Proj& proj = *idea->genProj;
    auto v = std::make_shared<GenVariation>();
    for (std::size_t k = 0; k < 4; ++k) {
        const model::PatternRow& row = transport().tv8SetArr(slots[k], proj.slots[k].songSet);
        model::PatternRow& out = v->songs[k];
        for (std::size_t p = 0; p < 16; ++p) {
            const auto& src = p < row.size() && row[p] ? row[p] : model::makeDefaultSequence(int(p));
            auto clone = model::melodicClone(*src);
            clone->part.notes = model::cloneNotes(src->part.notes);
            clone->next = std::numeric_limits<double>::quiet_NaN();
            out.push_back(std::move(clone));
        }
    }
    // Each drum pattern borrows start and length from slot 0's pattern at the same position and
    // takes its eleven lanes straight from the idea's drum grid.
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
    v->bars = std::max(1, proj.nBars);
    return v;
}

// The undo is built before anything is written. It covers every pattern in each slot's song, not
// only the first n, plus each slot's set source and view.
void Tavrin::genConvert(const GenVariation& variation)
{
    genEnsure();
    const int n = idea->genProj ? std::clamp(idea->genProj->nBars, 0, 16) : 0;
    GenState::Undo undo;
    for (std::size_t k = 0; k < 4; ++k) {
        for (const auto& p : slots[k].song)
            undo.song[k].push_back(p ? model::jsonClone(*p) : nullptr);
        if (slots[k].sets)
            undo.sets[k] = std::make_pair(slots[k].sets->src, slots[k].sets->view);
    }
    genStopPreview();

    for (std::size_t k = 0; k < 4; ++k) {
        model::PatternRow& song = slots[k].song;
        const model::PatternRow& from = variation.songs[k];
        // Only the first n bars are overwritten; a position missing or null on either side is left
        // as it was.
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            if (i >= song.size() || i >= from.size() || !song[i] || !from[i])
                continue;
            model::assignMelodic(*song[i], *model::melodicClone(*from[i]));
            song[i]->tv8Filled = false;
        }
        if (slots[k].sets) {
            slots[k].sets->src = "orig";
            slots[k].sets->view = "orig";
        }
    }
    // Drums go into slot 0's patterns. A lane the variation lacks becomes an empty DrumLane, so
    // CONVERT clears it rather than keeping the old lane.
    model::PatternRow& drums = slots[0].song;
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
    // Stored last, replacing any earlier undo, so only one level is kept.
    idea->genState->undo = std::move(undo);
    viewSong = &transport().tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);
    renderAll();
}

void Tavrin::genUndoConvert()
{
    if (!idea->genState || !idea->genState->undo)
        return;
    // The undo is taken out and cleared before restoring, so a second call finds nothing and
    // returns.
    GenState::Undo undo = std::move(*idea->genState->undo);
    idea->genState->undo.reset();
    genStopPreview();
    for (std::size_t k = 0; k < 4; ++k) {
        model::PatternRow& song = slots[k].song;
        const model::PatternRow& saved = undo.song[k];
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
        if (slots[k].sets && undo.sets[k]) {
            slots[k].sets->src = undo.sets[k]->first;
            slots[k].sets->view = undo.sets[k]->second;
        }
    }
    viewSong = &transport().tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);
    renderAll();
}

} // namespace tv8::app
