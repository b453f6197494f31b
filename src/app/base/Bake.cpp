// Baking what a pattern plays into plain notes, and the overlap cleaner of the variation
// tools: pure operations on patterns and notes, shared by the features that bake.
#include "app/base/Bake.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "model/ScriptNumber.h"
#include "model/SeqCore.h"
#include "model/StepRules.h"
#include "model/XfHash.h"

namespace tv8::app {

namespace {

// A pass that never completes (a window of length 0 in memory) stops here.
constexpr int kMaxPassSteps = 64;
// As the player bounds ratchets, so that played equals baked.
constexpr double kMaxRatchet = 64;

double round3(double x)
{
    // Rounds to thousandths, e.g. 1.23456 becomes 1.235.
    return model::jsRound(x * 1000) / 1000;
}

// Copies each non-null note into a new object, keeping only those whose original address is in
// keep when keep is given; the copies are marked not fresh.
std::vector<std::shared_ptr<model::Note>> plainCopies(const std::vector<std::shared_ptr<model::Note>>& notes,
                                                      const std::optional<std::set<const model::Note*>>& keep)
{
    std::vector<std::shared_ptr<model::Note>> out;
    out.reserve(notes.size());
    for (const auto& n : notes) {
        if (!n || (keep && !keep->count(n.get())))
            continue;
        auto c = std::make_shared<model::Note>(*n);
        c->_fresh = false;
        out.push_back(std::move(c));
    }
    return out;
}

void dropDiv(model::Pattern& pattern)
{
    // Requires xf to exist; both callers check it first.
    pattern.xf->div = 0;
    pattern.xf->divVel.clear();
    pattern.divView.reset();
}

} // namespace

// ------ One pass

std::shared_ptr<model::Pattern> tv8Bake(const model::Pattern& source, int n, BakeRun* run,
                                              const BakeOpts& opts)
{
    BakeRun own;
    // Without a caller's run a local one starts at step 0 and is dropped afterwards.
    BakeRun& r = run ? *run : own;
    const model::Xf& lens = seq::xfPeek(source);
    // Each override wins over the pattern's own direction, seed or PROB.
    const double direction = opts.dir.value_or(source.direction);
    const double seed = opts.seed.value_or(lens.seed);
    const double prob = opts.prob.value_or(lens.prob);
    const seq::Window window{source.start, source.length};
    // Each draw hashes the seed with the draw count and then counts up, so successive passes of
    // one run draw on from where the last stopped.
    const seq::Rng rng = [&r, seed](double m) {
        const double v = std::floor(m * seq::xfHash(seed, 24301, r.draws, 0));
        r.draws += 1;
        return v;
    };

    std::vector<double> pass;
    // The walk starts at the run's saved step and saves its step and previous index after each
    // move, so the next call continues the sequence.
    double c = r.step;
    while (static_cast<int>(pass.size()) < kMaxPassSteps) {
        // The draw count restarts whenever the walk is back at step 0.
        if (c == 0)
            r.draws = 0;
        const double k = seq::computeStepIndex(direction, window, c, rng, r.prev);
        pass.push_back(k);
        r.prev = k;
        r.step = c + 1;
        if (seq::passCompletedOnAdvance(direction, source.length, c))
            break;
        c += 1;
    }

    const auto& played = seq::xfPlayNotes(source);
    const auto keep = seq::xfDensityKeep(source);
    std::vector<std::shared_ptr<model::Note>> out;
    for (std::size_t i = 0; i < pass.size(); ++i) {
        const double k = pass[i];
        for (const auto& note : played) {
            // Note starts are 0-based while step indices are 1-based, so step 3 plays notes whose
            // start floors to 2; recorded notes are left out.
            if (!note || note->rec || std::floor(note->s) != k - 1)
                continue;
            if (keep && !keep->count(note.get()))
                continue;
            // Written as "not 100 or more" so that a PROB that is not a number judges, as the player does.
            if (!(prob >= 100)) {
                // Each note's judgement count lives in the run, keyed by the note, so a note
                // judged again in a later pass hashes a new number.
                auto it = r.probCount.counts.find(note);
                if (it == r.probCount.counts.end())
                    it = r.probCount.counts.emplace(std::weak_ptr<model::Note>(note), 0.0).first;
                const double h = it->second;
                it->second = h + 1;
                if (!(prob > 100 * seq::xfHash(seed, note->s, note->p, h + 1000)))
                    continue;
            }
            // A ratchet that is not finite plays once, as in the player.
            const double pieces = std::isfinite(note->r) ? std::min(std::max(note->r, 1.0), kMaxRatchet) : 1;
            const double offset = note->s - std::floor(note->s);
            const double q = note->l / pieces;
            // E.g. a note at 4.25 of length 1 with ratchet 2 at pass position 0 gives pieces at
            // 0.25 of length 0.425 (85% of 0.5) and at 0.75 of the full 0.5; only the last piece
            // keeps its whole share.
            for (double j = 0; j < pieces; ++j) {
                const double start = round3(static_cast<double>(i) + offset + j * q);
                const double length = round3(j + 1 >= pieces ? q : 0.85 * q);
                if (!std::isfinite(start) || !std::isfinite(length))
                    continue;
                out.push_back(std::make_shared<model::Note>(model::Note{start, length, note->p, note->v, 0, false, false}));
            }
        }
    }

    // Melodic settings come from the source while its lens settings are dropped, as the baked
    // notes already carry what the lens decided.
    auto result = model::makeDefaultSequence(n);
    model::assignMelodic(*result, *model::melodicClone(source));
    result->xf.reset();
    result->part.notes = std::move(out);
    result->part.usesNotes = true;
    result->direction = 3;
    result->start = 1;
    // The length is the number of steps the pass took.
    result->length = static_cast<double>(pass.size());
    for (auto& [id, lane] : result->automation) {
        const model::AutoLaneData* from = source.autoLane(id);
        lane.points.fill(std::nullopt);
        // Lane points follow the pass: a pass of steps 3 then 1 puts the source's point 3 first
        // and point 1 second; later positions stay empty, as do all of them when the source has no
        // values for the lane.
        for (std::size_t i = 0; i < 16 && i < pass.size() && from; ++i) {
            const double k = pass[i];
            if (k >= 1 && k <= 16)
                lane.points[i] = from->points[static_cast<std::size_t>(k) - 1];
        }
    }
    result->hasAutomation = true;
    result->tv8Filled = true;
    return result;
}

// ------ Overlap cleaner

void tv8NoOverlap(std::vector<model::Note>& notes)
{
    std::vector<std::size_t> order(notes.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorted by pitch, then start, then longest first, so at a shared onset the longest note leads
    // and absorbs the rest; the stable sort keeps input order for full ties.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const model::Note& x = notes[a];
        const model::Note& y = notes[b];
        if (x.p != y.p)
            return x.p < y.p;
        if (x.s != y.s)
            return x.s < y.s;
        return x.l > y.l;
    });
    std::vector<bool> dropped(notes.size(), false);
    for (std::size_t j = 1; j < order.size(); ++j) {
        // Each note is compared with the nearest earlier note in sorted order that is still kept.
        std::size_t a = j - 1;
        while (a > 0 && dropped[order[a]])
            --a;
        if (dropped[order[a]])
            continue;
        model::Note& A = notes[order[a]];
        model::Note& B = notes[order[j]];
        if (A.p != B.p || A.rec || B.rec)
            continue;
        if (B.s > A.s) {
            // E.g. A at 0 of length 2 and B at 1 leave A with length 1.
            if (B.s < A.s + A.l)
                A.l = round3(B.s - A.s);
        } else if (B.s == A.s) {
            A.v = model::jsMax(A.v, B.v);
            A.r = model::jsMax(A.r, B.r);
            // The merged note keeps A's start and length.
            dropped[order[j]] = true;
        }
    }
    std::vector<model::Note> kept;
    // Kept notes stay in their input order.
    kept.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!dropped[i])
            kept.push_back(notes[i]);
    notes = std::move(kept);
}

// ------ DIV and DENSITY in place

bool tv8BakeDiv(model::Pattern& pattern)
{
    // A NaN DIV fails the test and leaves the pattern as it is.
    if (!pattern.xf || !(pattern.xf->div > 1))
        return false;
    pattern.part.notes = plainCopies(seq::xfPlayNotes(pattern), std::nullopt);
    pattern.part.usesNotes = true;
    dropDiv(pattern);
    return true;
}

bool tv8BakeXf(model::Pattern& pattern)
{
    if (!pattern.xf || !(pattern.xf->div > 1 || pattern.xf->density < 100))
        return false;
    // The kept set is taken before the notes are replaced, since it matches notes by address.
    const auto keep = seq::xfDensityKeep(pattern);
    pattern.part.notes = plainCopies(seq::xfPlayNotes(pattern), keep);
    pattern.part.usesNotes = true;
    dropDiv(pattern);
    // DENSITY goes back to 100 so it is not applied again to notes that already reflect it.
    pattern.xf->density = 100;
    return true;
}

} // namespace tv8::app
