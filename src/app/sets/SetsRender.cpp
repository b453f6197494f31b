// Song FORM render: CAPTURED built from ORIGINAL through the FORM's segments, each candidate
// signed with a 64-bit hash of its JSON, written only where a position is out of date and
// holds no TWIST IT work, with the user's lens settings carried onto replaced patterns; and
// the cached recipe signatures behind the FORM status.
// Every function here runs with the hub's lock held.
#include "app/sets/Sets.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/edit/Edit.h"
#include "app/sets/RenderSig.h"
#include "chaos/ChRand.h"
#include "chaos/TwistRun.h"
#include "model/Energy.h"
#include "model/Groove.h"
#include "model/LensPlay.h"
#include "model/PatternJson.h"

namespace tv8::app {

namespace {

// The start value of every signature; changing it makes each renderSig already held differ from a
// fresh one, so every CAPTURED position would read as out of date.
constexpr std::uint64_t kSigStart = 0x14650fb0739d0383ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Used by tv8Worked to compare note fields: a NaN on either side counts as a change, so a note
// holding a NaN always reads as worked.
bool differs(double a, double b)
{
    return !(a == b); // NaN differs from everything
}

// The ORIGINAL pattern at position p; a list damaged in memory gives a default one.
std::shared_ptr<model::Pattern> originalAt(const TavrinSlot& slot, int p)
{
    // Both the index range and a null entry fall back, so a short or holed song still yields a
    // pattern for every position.
    if (p >= 0 && static_cast<std::size_t>(p) < slot.song.size() && slot.song[static_cast<std::size_t>(p)])
        return slot.song[static_cast<std::size_t>(p)];
    // The same default is returned for any bad position, including a negative one.
    return model::makeDefaultSequence(p);
}

// A value of 1 or less, or a NaN, counts as no ratchet (0), so notes with r 0 and r 1 compare
// equal in tv8CarryLens.
double effectiveRatchet(const model::Note& n)
{
    return n.r > 1 ? n.r : 0;
}

} // namespace

// ------ Signatures and work

std::string renderSigOfText(const std::string& text)
{
    // Each byte is XORed in and then multiplied by the prime, the product wrapping modulo 2^64;
    // the bytes are read as unsigned char so characters above 127 do not sign-extend.
    std::uint64_t h = kSigStart;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    // Sixteen hex digits and the terminator; %016 pads with zeros, so every signature is exactly
    // 16 lowercase hex characters (a hash of 0xab gives "00000000000000ab").
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h);
    return out;
}

std::string Sets::tv8RenderSig(const model::Pattern& pattern)
{
    // The pattern is signed through its compact JSON text, so two patterns sign alike whenever
    // their text is byte-identical.
    return renderSigOfText(json::stringify(model::toJson(pattern, false), 0));
}

// True for a pattern with notes that carries chaos work (live or undo history) or whose notes no
// longer match the lens reference; tv8Render keeps such positions instead of replacing them.
bool Sets::tv8Worked(const model::Pattern* p)
{
    if (!p || p->part.notes.empty())
        return false;
    if (p->chaos && (p->chaos->live || !p->chaos->undo.empty()))
        return true;
    if (!p->xf)
        return false;
    // The reference is xf->orig when set, otherwise the oldest undo entry; with neither there is
    // nothing to compare, and the pattern counts as unworked.
    const model::XfSnap* ref = p->xf->orig ? &*p->xf->orig : !p->xf->undo.empty() ? &p->xf->undo.front() : nullptr;
    if (!ref)
        return false;
    // A different note count is work by itself, without looking at fields.
    if (ref->notes.size() != p->part.notes.size())
        return true;
    // Notes are compared index by index on s, l, p and v only, so a change in any other field is
    // not work; a null note counts as work.
    for (std::size_t i = 0; i < ref->notes.size(); ++i) {
        const model::Note* n = p->part.notes[i].get();
        const model::Note& r = ref->notes[i];
        if (!n || differs(n->s, r.s) || differs(n->l, r.l) || differs(n->p, r.p) || differs(n->v, r.v))
            return true;
    }
    return false;
}

bool Sets::tv8Touched(const model::Pattern* p)
{
    // Looser than tv8Worked: any lens orig or undo entry counts, even when the notes match the
    // reference again.
    if (!p || p->part.notes.empty())
        return false;
    if (p->chaos && (p->chaos->live || !p->chaos->undo.empty()))
        return true;
    return p->xf && (p->xf->orig || !p->xf->undo.empty());
}

void Sets::tv8CarryLens(const model::Pattern& old, model::Pattern& neu)
{
    // The lens counts as set when density, prob, seed or div differs from 100, 100, 1 and 0.
    const bool settings = old.xf && (old.xf->density != 100 || old.xf->prob != 100 || old.xf->seed != 1 ||
                                     old.xf->div != 0);
    // One shared ratchet needs at least one note to share it.
    double ratchet = 0;
    // The ratchet is carried only when every old note has the same effective ratchet above 1:
    // {3,3,3} gives 3, {3,0,3} and {1,0} give none.
    if (!old.part.notes.empty() && !neu.part.notes.empty()) {
        bool shared = true;
        const double n = old.part.notes[0] ? effectiveRatchet(*old.part.notes[0]) : 0;
        for (const auto& q : old.part.notes)
            if (!q || effectiveRatchet(*q) != n) {
                shared = false;
                break;
            }
        if (shared && n > 1)
            ratchet = n;
    }
    const bool sameDir = old.direction == neu.direction;
    // With nothing to carry, the rendered pattern is left as baked, with no lens snapshot.
    if (!settings && ratchet == 0 && sameDir)
        return;
    // Taken before any setting is applied, so the orig written at the end holds the notes as
    // rendered.
    model::XfSnap rendered = seq::xfSnap(neu);
    if (settings) {
        model::Xf& lens = seq::xfOf(neu);
        lens.density = old.xf->density;
        lens.prob = old.xf->prob;
        lens.seed = old.xf->seed;
        lens.div = old.xf->div;
    }
    if (ratchet > 0)
        seq::xfRatchet(neu, ratchet);
    if (!sameDir)
        neu.direction = old.direction;
    // Set whenever anything was carried, even if only the direction differed.
    seq::xfOf(neu).orig = std::move(rendered);
}

// ------ The recipe

model::PatternRow Sets::tv8RenderRecipe(TavrinSlot& slot)
{
    model::PatternRow out(16);
    static const std::vector<seq::Segment> kNone;
    const std::vector<seq::Segment>& segs = slot.sets ? slot.sets->segments : kNone;
    // Positions before the first segment play their own ORIGINAL; with no segments firstAt is 17,
    // so all 16 do.
    const int firstAt = segs.empty() ? 17 : segs[0].at;
    for (int p = 0; p < 16 && p < firstAt - 1; ++p)
        out[static_cast<std::size_t>(p)] = tv8Bake(*originalAt(slot, p), p);

    for (std::size_t si = 0; si < segs.size(); ++si) {
        const seq::Segment& seg = segs[si];
        // A segment runs up to one before the next segment's position, and the last one to 16:
        // segments at 3 and 9 cover 3..8 and 9..16.
        const int last = si + 1 < segs.size() ? segs[si + 1].at - 1 : 16;
        const int from = std::max(seg.at, 1);
        const int to = std::min(last, 16);
        // An empty span, for example from two segments at one position, is skipped.
        if (to < from)
            continue;
        if (seg.kind == "playback") {
            // A src outside 1..16 plays the segment's own position; every position of the span
            // bakes the same source with one BakeRun and the segment's seed, prob and dir.
            const int src = seg.src < 1 || seg.src > 16 ? seg.at : seg.src;
            const std::shared_ptr<model::Pattern> source = originalAt(slot, src - 1);
            BakeRun run;
            BakeOpts opts;
            opts.seed = seg.seed;
            opts.prob = seg.prob;
            opts.dir = seg.dir;
            for (int p = from - 1; p <= to - 1; ++p)
                out[static_cast<std::size_t>(p)] = tv8Bake(*source, p, &run, opts);
        } else {
            // A PLAIN segment bakes each position from its own ORIGINAL.
            for (int p = from - 1; p <= to - 1; ++p)
                out[static_cast<std::size_t>(p)] = tv8Bake(*originalAt(slot, p), p);
        }
        if (!seg.vary)
            continue;

        const seq::Vary& vary = *seg.vary;
        // Built from the ORIGINAL song once per varied segment and shared by every position of its
        // span.
        const std::vector<std::vector<double>> corpus = chaos::chCorpusOf(slot.song);
        std::vector<model::Note> walked;
        for (int p = from - 1; p <= to - 1; ++p) {
            const int k = p - (from - 1);
            model::Pattern& P = *out[static_cast<std::size_t>(p)];
            std::vector<model::Note> input;
            // With walk set, each pattern after the first in the span develops from the previous
            // one's result instead of its own baked notes.
            if (vary.walk && k > 0) {
                input = walked;
            } else {
                for (const auto& n : P.part.notes)
                    if (n)
                        input.push_back(model::Note{n->s, n->l, n->p, n->v, n->r, false, false});
            }
            chaos::Context ctx = hub.chContextOf(slot.id - 1, p, P);
            // chOptionsOf empties the role when SLOTS is off; the shaping still needs it.
            const std::string role = ctx.role;
            // kk is the 1-based index in the span, so each position draws its own seeds; the
            // chaos, groove and energy draws each pass chSeedOf a different constant.
            const double kk = k + 1;
            chaos::ChRun run = chaos::chRunWindowed(
                input, P, chaos::chOptionsOf(vary.set, chaos::chSeedOf(vary.seed, kk, 31325), corpus, std::move(ctx)));
            std::vector<model::Note> notes;
            // When the run yields no notes, the input passes through unchanged.
            if (run.result.hasNotes) {
                notes = std::move(run.notes);
                chaos::chRideRatchets(notes, input);
            } else {
                notes = input;
            }
            // The walk carries the notes before groove and energy, so the shaping does not
            // compound along the span.
            walked = notes;
            const double L = P.length == 0 ? 16 : P.length;
            const auto k0 = static_cast<std::size_t>(k);
            // A curve entry of 0, or a span longer than the curve, leaves that pattern unshaped.
            if (k0 < vary.groove.size() && !(vary.groove[k0] == 0))
                notes = seq::groove::apply(std::move(notes), vary.groove[k0], role, L,
                                           chaos::chSeedOf(vary.seed, kk, 28160));
            if (k0 < vary.energy.size() && !(vary.energy[k0] == 0))
                notes = seq::energy::apply(std::move(notes), vary.energy[k0], role, L,
                                           chaos::chSeedOf(vary.seed, kk, 59366));
            std::vector<std::shared_ptr<model::Note>> list;
            list.reserve(notes.size());
            for (const auto& n : notes)
                list.push_back(std::make_shared<model::Note>(n));
            P.part.notes = std::move(list);
            P.part.usesNotes = true;
        }
    }
    // Any position still empty after the segments is filled from its own ORIGINAL, so all 16
    // entries are set.
    for (int p = 0; p < 16; ++p)
        if (!out[static_cast<std::size_t>(p)])
            out[static_cast<std::size_t>(p)] = tv8Bake(*originalAt(slot, p), p);
    return out;
}

void Sets::putCachedRecipeSig(std::size_t slot, std::size_t position, std::string sig)
{
    // A slot or position outside the cache is ignored.
    if (slot < recipeSigCache.size() && position < 16)
        recipeSigCache[slot].sigs[position] = std::move(sig);
}

std::array<std::string, 16> Sets::tv8RecipeSigs(TavrinSlot& slot)
{
    // The key holds the JSON text of everything the recipe reads, and the recipe is only
    // re-rendered when that text changes.
    json::Value key = json::arrayValue();
    for (int p = 0; p < 16; ++p)
        key.arr.push_back(model::toJson(*originalAt(slot, p), false));
    json::Value segs = json::arrayValue();
    bool listens = false;
    if (slot.sets)
        for (const auto& s : slot.sets->segments) {
            segs.arr.push_back(seq::toJson(s));
            listens = listens || (s.vary && s.vary->set.listen);
        }
    key.arr.push_back(std::move(segs));
    // Other slots enter the key only when a segment listens, since only then does the render read
    // them.
    if (listens)
        for (const TavrinSlot& other : hub.slots) {
            if (other.id == slot.id)
                continue;
            json::Value o = json::arrayValue();
            o.arr.push_back(json::boolValue(other.off));
            o.arr.push_back(json::stringValue(other.name));
            for (const auto& p : other.song)
                if (p)
                    o.arr.push_back(model::toJson(*p, other.id != 1));
            key.arr.push_back(std::move(o));
        }
    // A RANDOM segment also reads the KEY and the slot's own name (its role).
    key.arr.push_back(json::numberValue(edit.keyRoot()));
    key.arr.push_back(json::numberValue(edit.keyScale()));
    key.arr.push_back(json::stringValue(slot.name));
    std::string text = json::stringify(key, 0);

    // An id outside 1..4 shares slot 1's cache entry.
    const int id = slot.id >= 1 && slot.id <= 4 ? slot.id : 1;
    RecipeSigs& cache = recipeSigCache[static_cast<std::size_t>(id - 1)];
    if (cache.key == text)
        return cache.sigs;
    const model::PatternRow recipe = tv8RenderRecipe(slot);
    for (std::size_t i = 0; i < 16; ++i)
        cache.sigs[i] = tv8RenderSig(*recipe[i]);
    cache.key = std::move(text);
    return cache.sigs;
}

// ------ The render

bool Sets::tv8Render(TavrinSlot& slot, bool force, bool push, int lo, int hi)
{
    seq::Sets& sets = tv8Sets(slot);
    model::PatternRow recipe = tv8RenderRecipe(slot);
    std::array<std::string, 16> sigs;
    for (std::size_t i = 0; i < 16; ++i)
        sigs[i] = tv8RenderSig(*recipe[i]);
    if (sets.captured.size() < 16)
        sets.captured.resize(16);

    std::array<bool, 16> replace{};
    bool any = false;
    bool filledLost = false;
    for (int i = 0; i < 16; ++i) {
        const auto iu = static_cast<std::size_t>(i);
        const model::Pattern* old = sets.captured[iu].get();
        bool r;
        // Positions are forced when force is set or i lies in lo..hi (callers passing 0, -1 force
        // none); otherwise a filled position whose signature matches is kept, a worked one is
        // kept, and everything else is replaced.
        if (force || (lo <= i && i <= hi))
            r = true;
        else if (sets.renderSig[iu] == sigs[iu] && tv8Filled(old))
            r = false;
        else if (old && !old->part.notes.empty() && tv8Worked(old))
            r = false;
        else
            r = true;
        replace[iu] = r;
        any = any || r;
        // Set only when a replaced position held filled material.
        filledLost = filledLost || (r && tv8Filled(old));
    }
    // When nothing changes there is no undo step and no write, and the call returns false.
    if (!any)
        return false;
    // The step is pushed before any write, so the snapshot holds the CAPTURED being replaced.
    if (push && filledLost)
        seq::pushSetsStep(sets, tv8SetsSnap(slot, false));
    for (int i = 0; i < 16; ++i) {
        const auto iu = static_cast<std::size_t>(i);
        if (!replace[iu])
            continue;
        const std::shared_ptr<model::Pattern>& old = sets.captured[iu];
        // Lens settings are carried only onto positions replaced for being out of date, not onto
        // forced ones.
        if (!force && !(lo <= i && i <= hi) && old)
            tv8CarryLens(*old, *recipe[iu]);
        sets.captured[iu] = std::move(recipe[iu]);
        sets.renderSig[iu] = sigs[iu];
    }
    sets.recLock = true;
    edit.setRollNote(nullptr);
    return true;
}

} // namespace tv8::app
