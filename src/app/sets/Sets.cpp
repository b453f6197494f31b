// Sets of a slot: which set plays and which is shown, copies into BUILD and between the set
// rows, swaps, the REC gate and sets undo steps.
// Every function here runs with the hub's lock held.
#include "app/sets/Sets.h"

#include <cmath>
#include <utility>

#include "app/base/Hub.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "model/NotePitch.h"
#include "model/SeqCore.h"

namespace tv8::app {

namespace {

// Pattern numbers index fixed lists of 16; one from a damaged session can be anything.
bool isSetNumber(double n)
{
    return n >= 1 && n <= 16 && std::floor(n) == n;
}

std::size_t indexOf(double n)
{
    return static_cast<std::size_t>(n) - 1;
}

// ORIGINAL unless the name is one of the two other rows.
std::string rowName(const std::string& set)
{
    return set == "cap" || set == "build" ? set : "orig";
}

model::PatternRow cloneRow(const model::PatternRow& row,
                           std::shared_ptr<model::Pattern> (*clone)(const model::Pattern&))
{
    model::PatternRow out;
    out.reserve(row.size());
    for (const auto& p : row)
        out.push_back(p ? clone(*p) : std::make_shared<model::Pattern>());
    return out;
}

} // namespace

Sets::Sets(Hub& hub_, Transport& transport_, Selection& selection_, Input& input_, Edit& edit_)
    : hub(hub_), transport(transport_), selection(selection_), input(input_), edit(edit_) {}

// ------ The sets record

seq::Sets& Sets::tv8Sets(TavrinSlot& slot)
{
    if (!slot.sets) {
        slot.sets.emplace();
        slot.sets->captured = model::freshSet();
        slot.sets->build = model::freshSet();
    }
    return *slot.sets;
}

bool Sets::tv8Filled(const model::Pattern* p)
{
    return p && (p->tv8Filled || !p->part.notes.empty());
}

std::string Sets::tv8SetName(TavrinSlot& slot, const std::string& which)
{
    if (!slot.sets)
        return "orig";
    return which == "src" ? slot.sets->src : slot.sets->view;
}

std::shared_ptr<model::Pattern> Sets::tv8CopyForBuild(const model::Pattern& source, int index)
{
    auto copy = model::makeDefaultSequence(index);
    model::assignMelodic(*copy, *model::melodicClone(source));
    copy->xf.reset();
    copy->chaos.reset();
    // The lens settings travel; its history, memories and TWIST IT state belong to the source.
    if (source.xf) {
        model::Xf xf;
        xf.density = source.xf->density;
        xf.prob = source.xf->prob;
        xf.seed = source.xf->seed;
        xf.div = source.xf->div;
        xf.divVel = source.xf->divVel;
        copy->xf = std::move(xf);
    }
    copy->tv8Filled = true;
    return copy;
}

// ------ Sets steps

seq::SetsSnap Sets::tv8SetsSnap(TavrinSlot& slot, bool withOrig)
{
    seq::Sets& sets = tv8Sets(slot);
    seq::SetsSnap snap;
    hub.xfStamp.count += 1;
    snap.stamp = hub.xfStamp.count;
    snap.src = sets.src;
    snap.view = sets.view;
    snap.recLock = sets.recLock;
    snap.segments = sets.segments;
    snap.renderSig = sets.renderSig;
    snap.from16 = sets.from16;
    if (withOrig)
        snap.orig = cloneRow(slot.song, &model::melodicClone);
    snap.captured = cloneRow(sets.captured, &model::jsonClone);
    snap.build = cloneRow(sets.build, &model::jsonClone);
    return snap;
}

void Sets::tv8SetsRestore(TavrinSlot& slot, seq::SetsSnap snap)
{
    seq::Sets& sets = tv8Sets(slot);
    for (std::size_t i = 0; i < snap.orig.size() && i < slot.song.size(); ++i)
        if (slot.song[i] && snap.orig[i])
            model::assignMelodic(*slot.song[i], *snap.orig[i]);
    if (!snap.drums.empty()) {
        // Slot 1's ORIGINAL list, not tv8DrumArr(): a generator preview must not take the
        // restored lanes in place of the real ones.
        model::PatternRow& drumRow = hub.slots[0].song;
        for (std::size_t i = 0; i < snap.drums.size() && i < drumRow.size(); ++i)
            if (drumRow[i])
                drumRow[i]->drums = snap.drums[i];
        evolveDrumSig = snap.drumSig;
    }
    sets.captured = std::move(snap.captured);
    sets.build = std::move(snap.build);
    sets.src = std::move(snap.src);
    sets.view = std::move(snap.view);
    sets.recLock = snap.recLock;
    sets.segments = std::move(snap.segments);
    sets.renderSig = std::move(snap.renderSig);
    sets.from16 = snap.from16;
}

bool Sets::tv8SetsUndo(TavrinSlot& slot)
{
    if (!slot.sets || slot.sets->undo.empty())
        return false;
    seq::SetsSnap snap = std::move(slot.sets->undo.back());
    slot.sets->undo.pop_back();
    tv8SetsRestore(slot, std::move(snap));
    return true;
}

double Sets::tv8SetsUndoTop(TavrinSlot& slot)
{
    if (!slot.sets || slot.sets->undo.empty())
        return -1;
    return slot.sets->undo.back().stamp;
}

double Sets::tv8PatUndoTop(const model::Pattern* p)
{
    if (!p || !p->xf || p->xf->undo.empty())
        return -1;
    return p->xf->undo.back().t.value_or(0);
}

// ------ Shown and playing set

bool Sets::setView(const std::string& set)
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    seq::Sets& sets = tv8Sets(slot);
    if (sets.view == set)
        return false;
    sets.view = set;
    hub.viewSong = &hub.tv8ViewSong(slot);
    return true;
}

void Sets::bankAltPress()
{
    if (!setView("orig"))
        return;
    hub.hooks.roll();
    hub.updateBankState();
}

// ------ Moves between patterns

void Sets::swapPatterns(double a, double b)
{
    if (!isSetNumber(a) || !isSetNumber(b))
        return;
    model::PatternRow& song = hub.viewSong ? *hub.viewSong : hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    if (song.size() < 16)
        return;
    std::swap(song[indexOf(a)], song[indexOf(b)]);
    // A pattern that looped on itself still loops on itself at its new place.
    if (auto& fromA = song[indexOf(b)]; fromA && fromA->next == a)
        fromA->next = b;
    if (auto& fromB = song[indexOf(a)]; fromB && fromB->next == b)
        fromB->next = a;
    hub.renderAll();
}

void Sets::dropToBuild(const std::string& name, double from, double to)
{
    if (!isSetNumber(from) || !isSetNumber(to))
        return;
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (name == "cap") {
        if (!slot.sets || slot.sets->captured.size() < 16 || !tv8Filled(slot.sets->captured[indexOf(from)].get()))
            return;
    }
    seq::Sets& sets = tv8Sets(slot);
    const model::PatternRow& row = name == "orig" ? slot.song : sets.captured;
    if (row.size() < 16 || !row[indexOf(from)] || sets.build.size() < 16)
        return;
    sets.build[indexOf(to)] = tv8CopyForBuild(*row[indexOf(from)], static_cast<int>(to) - 1);
    hub.renderAll();
}

// ------ Copies between the set rows of the selected slot

void Sets::copyPatternBetween(const std::string& fromSet, int from, const std::string& toSet, int to)
{
    const std::string fromRow = rowName(fromSet);
    const std::string toRow = rowName(toSet);
    if (from < 1 || from > 16 || to < 1 || to > 16 || (fromRow == toRow && from == to))
        return;
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (fromRow != "orig" || toRow != "orig")
        tv8Sets(slot);
    const model::PatternRow& sourceRow = hub.tv8SetArr(slot, fromRow);
    model::Pattern* source = model::isPatternNumber(sourceRow, from) ? sourceRow[indexOf(from)].get() : nullptr;
    if (!tv8Filled(source))
        return;

    model::PatternRow& dest = hub.tv8SetArr(slot, toRow);
    if (dest.size() < 16)
        return;
    auto& entry = dest[indexOf(to)];
    if (toRow == "build") {
        entry = tv8CopyForBuild(*source, to - 1);
        hub.renderAll();
        return;
    }
    if (!entry)
        entry = model::makeDefaultSequence(to - 1);
    // Through a clip, so that the copy is one lens undo step of the pattern it lands on.
    edit.pasteClipInto(edit.clipOf(*source), *entry);
    if (toRow == "cap")
        hub.doItHeard();
    hub.renderAll();
}

void Sets::copyPatternInSet(const std::string& set, int from, int to)
{
    copyPatternBetween(set, from, set, to);
}

// ------ REC gate

bool Sets::recLocked()
{
    const TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    return slot.sets && slot.sets->view != "orig";
}

void Sets::paintRecGate()
{
    if (recLocked() && input.recArmed())
        input.setRecArmed(false);
}

void Sets::seqRecClick()
{
    if (recLocked())
        return;
    if (input.recArmed()) {
        input.setRecArmed(false);
        return;
    }
    // Recording always plays and writes ORIGINAL.
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (slot.sets && slot.sets->src != "orig") {
        slot.sets->src = "orig";
        hub.updateBankState();
    }
    input.setRecArmed(true);
}

// ------ The shown pattern

} // namespace tv8::app
