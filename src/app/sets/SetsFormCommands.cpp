// FORM commands on the active slot: setting and removing PLAYBACK, PLAIN and RANDOM segments
// as undoable commits that render, the FORM status of every CAPTURED position, and the FORM
// undo; and the FORM that EVOLVE writes over a range, with SURPRISE ME's pick of groups that
// TWIST IT shares. Segment lists are kept in one normal
// form: sorted by position, one segment per position, no PLAIN at the start or after a PLAIN.
// Every function here runs with the hub's lock held.
#include "app/sets/Sets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/Hub.h"
#include "app/edit/Edit.h"
#include "chaos/ChRand.h"
#include "chaos/Live.h"
#include "chaos/Surprise.h"
#include "chaos/TwistRun.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

bool isPlain(const seq::Segment& s)
{
    return s.kind == "plain" && !s.vary;
}

std::vector<seq::Segment> normalise(std::vector<seq::Segment> list)
{
    std::stable_sort(list.begin(), list.end(), [](const seq::Segment& a, const seq::Segment& b) { return a.at < b.at; });
    std::vector<seq::Segment> out;
    for (auto& q : list) {
        // Of several segments at one position the later one wins.
        if (!out.empty() && out.back().at == q.at)
            out.pop_back();
        if (isPlain(q) && (out.empty() || isPlain(out.back())))
            continue;
        out.push_back(std::move(q));
    }
    return out;
}

bool sameSegments(const std::vector<seq::Segment>& a, const std::vector<seq::Segment>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

int groupOf(const std::string& name)
{
    return name == "rhythm" ? 0 : name == "melody" ? 1 : 2;
}

bool knownAlgo(const std::string& group, const std::string& id)
{
    for (const auto& [known, label] : chaos::algoNames(group))
        if (known == id)
            return true;
    return false;
}

} // namespace

// ------ Commit, set, remove

bool Sets::tv8FormCommit(TavrinSlot& slot, std::vector<seq::Segment> list)
{
    seq::Sets& sets = tv8Sets(slot);
    list = normalise(std::move(list));
    if (sameSegments(list, sets.segments))
        return false;
    seq::pushSetsStep(sets, tv8SetsSnap(slot, false));
    sets.segments = std::move(list);
    sets.from16 = false;
    tv8Render(slot, false, false, 0, -1);
    hub.renderAll();
    return true;
}

bool Sets::formSetSegment(seq::Segment seg)
{
    if (seg.kind != "plain" && seg.kind != "playback")
        return false;
    seg.at = std::clamp(seg.at, 1, 16);
    seg.seed.reset();
    seg.prob.reset();
    seg.dir.reset();
    if (seg.kind == "plain")
        seg.src = 0;
    seg.src = seg.src < 1 ? 0 : std::min(seg.src, 16);
    if (seg.src == seg.at)
        seg.src = 0;
    if (seg.vary) {
        seq::Vary& v = *seg.vary;
        // A NaN would be written as null and read back as the default, so the FORM would
        // change silently after a reload; it takes the default now.
        v.set.amount = std::isnan(v.set.amount) ? 50 : model::jsMin(model::jsMax(model::jsRound(v.set.amount), 0), 100);
        v.seed = std::isnan(v.seed) ? 1 : model::jsMin(model::jsMax(model::jsRound(v.seed), 1), 9999);
        for (std::size_t g = 0; g < 3; ++g) {
            std::string& id = v.set.algo[g];
            if (id != "auto" && !knownAlgo(chaos::kGroups[g], id))
                id = "auto";
        }
    }
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    std::vector<seq::Segment> list = slot.sets ? slot.sets->segments : std::vector<seq::Segment>{};
    const int at = seg.at;
    list.erase(std::remove_if(list.begin(), list.end(), [at](const seq::Segment& s) { return s.at == at; }), list.end());
    list.push_back(std::move(seg));
    return tv8FormCommit(slot, std::move(list));
}

bool Sets::formRemoveSegment(int at)
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (!slot.sets)
        return false;
    std::vector<seq::Segment> list = slot.sets->segments;
    list.erase(std::remove_if(list.begin(), list.end(), [at](const seq::Segment& s) { return s.at == at; }), list.end());
    return tv8FormCommit(slot, std::move(list));
}

// ------ SURPRISE ME's pick, shared by TWIST IT and the RANDOM segment of an EVOLVE range

void Sets::chSurprisePick(model::ChaosSet& set, const std::vector<model::Note>& notes, const model::Pattern& p,
                          double seed)
{
    chaos::Keep keep;
    keep.pitch = set.keep[0];
    keep.contour = set.keep[1];
    keep.range = set.keep[2];
    keep.ends = set.keep[3];
    const std::vector<std::string> order =
        chaos::chaosSurpriseOrder(chaos::chWindowNotes(notes, p), chaos::playWindowOf(p).n, keep, seed, 0);
    set.groups = {false, false, false};
    if (!order.empty())
        set.groups[static_cast<std::size_t>(groupOf(order[0]))] = true;
    if (order.size() >= 2 && chaos::chRand(chaos::chSeedOf(seed, 94, 2))() < 0.3)
        set.groups[static_cast<std::size_t>(groupOf(order[1]))] = true;
    set.algo = {"auto", "auto", "auto"};
}

// ------ The FORM of an EVOLVE range

std::vector<seq::Segment> Sets::tv8FormRange(TavrinSlot& slot, int from, int to)
{
    from = std::clamp(from, 1, 16);
    to = std::clamp(to, from, 16);
    const std::vector<seq::Segment> existing =
        slot.sets ? normalise(slot.sets->segments) : std::vector<seq::Segment>{};
    const std::size_t mi = static_cast<std::size_t>(from) - 1;
    const model::Pattern none;
    const model::Pattern& motif = mi < slot.song.size() && slot.song[mi] ? *slot.song[mi] : none;

    std::vector<seq::Segment> out;
    for (const auto& s : existing)
        if (s.at < from)
            out.push_back(s);
    seq::Segment head;
    head.at = from;
    head.kind = "playback";
    head.src = from;
    out.push_back(head);

    if (from < to) {
        seq::Segment random;
        random.at = from + 1;
        random.kind = "playback";
        random.src = from;
        seq::Vary& v = random.vary.emplace();
        if (motif.chaos)
            v.set.keep = motif.chaos->set.keep;
        v.set.listen = true;
        v.seed = developSeed();
        chSurprisePick(v.set, chaos::notesVal(motif.part.notes), motif, v.seed);
        v.set.amount = developAmount();
        v.walk = true;
        // Entry i belongs to pattern from + 1 + i; a curve left at 50 throughout stays empty.
        bool energyFlat = true, grooveFlat = true;
        for (int i = 0; i < to - from; ++i) {
            const auto k = static_cast<std::size_t>(from + i);
            v.energy.push_back((developEnergy()[k] - 50) / 50);
            v.groove.push_back((developGroove()[k] - 50) / 50);
            energyFlat = energyFlat && v.energy.back() == 0;
            grooveFlat = grooveFlat && v.groove.back() == 0;
        }
        if (energyFlat)
            v.energy.clear();
        if (grooveFlat)
            v.groove.clear();
        out.push_back(std::move(random));
    }

    // After the range the FORM carries on with what was in force at to + 1.
    const bool taken = std::any_of(existing.begin(), existing.end(), [to](const seq::Segment& s) { return s.at == to + 1; });
    if (to < 16 && !taken) {
        const seq::Segment* last = nullptr;
        for (const auto& s : existing)
            if (s.at <= to + 1)
                last = &s;
        seq::Segment next;
        if (last) {
            next = *last;
            if (next.kind == "playback")
                next.src = next.src >= 1 ? next.src : next.at;
        }
        next.at = to + 1;
        out.push_back(std::move(next));
    }
    for (const auto& s : existing)
        if (s.at > to)
            out.push_back(s);
    return normalise(std::move(out));
}

// ------ Status, segments, undo

std::array<int, 16> Sets::formStatus()
{
    std::array<int, 16> codes;
    codes.fill(-1);
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (!slot.sets)
        return codes;
    const std::array<std::string, 16> sigs = tv8RecipeSigs(slot);
    const seq::Sets& sets = *slot.sets;
    for (std::size_t i = 0; i < 16; ++i) {
        const model::Pattern* p = i < sets.captured.size() ? sets.captured[i].get() : nullptr;
        if (sets.renderSig[i].empty() && !tv8Filled(p))
            codes[i] = -1;
        else if (sets.renderSig[i] == sigs[i])
            codes[i] = 0;
        else
            codes[i] = tv8Worked(p) ? 2 : 1; // the render's keep rule
    }
    return codes;
}

const std::vector<seq::Segment>& Sets::formSegments()
{
    static const std::vector<seq::Segment> kNone;
    const TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    return slot.sets ? slot.sets->segments : kNone;
}

bool Sets::formUndoAvailable()
{
    return tv8SetsUndoTop(hub.slots[static_cast<std::size_t>(hub.activeSlot)]) >= 0;
}

bool Sets::formUndo()
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (!tv8SetsUndo(slot))
        return false;
    hub.viewSong = &hub.tv8ViewSong(slot);
    edit.setRollNote(nullptr);
    hub.renderAll();
    return true;
}

} // namespace tv8::app
