// The live variation driver: the run over the groups, one live step per group with its
// attempt series, chord re-voicing, harmonising with the other slots and the register fold.
#include "chaos/Live.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chaos/ChRand.h"
#include "chaos/Harmonise.h"
#include "chaos/Identity.h"
#include "chaos/Recipe.h"
#include "chaos/Surprise.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsMax;
using model::jsMin;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool contains(const std::vector<double>& list, double x)
{
    return std::find(list.begin(), list.end(), x) != list.end();
}

double signOf(double x)
{
    return x > 0 ? 1 : x < 0 ? -1 : x == 0 ? 0 : kNaN;
}

// Only onset, length and root pitch are compared; chord tones are ignored.
bool sameSlp(const Ev& x, const Ev& y)
{
    return x.s == y.s && x.l == y.l && x.p == y.p;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool inVocab(double x, const std::vector<double>& vocab)
{
    return contains(vocab, pitchClass(x));
}

// Raise (or lower) x by 1, at most 12 times, until its pitch class is in vocab.
double up(double x, const std::vector<double>& vocab)
{
    for (int i = 0; i < 12; ++i)
        if (inVocab(++x, vocab))
            break;
    return x;
}

// Mirror of up. After 12 misses, for example with an empty vocab, it returns x - 12.
double down(double x, const std::vector<double>& vocab)
{
    for (int i = 0; i < 12; ++i)
        if (inVocab(--x, vocab))
            break;
    return x;
}

// Chord tones of a moved event, stacked upwards from its new root through the vocabulary.
void revoice(std::vector<Ev>& E, const Analysis& a, const std::vector<double>& vocab2, const Keep& keep)
{
    const double hi = a.hi;
    const bool empty = vocab2.empty();
    for (std::size_t i = 0; i < E.size(); ++i) {
        Ev& e = E[i];
        // Single notes, and events whose root pitch equals the source's, are left alone. Tone 0 is
        // the root, and dp holds each tone's offset from it.
        if (e.tones.size() < 2 || e.p == a.ev[i].p)
            continue;
        const double root = e.p;
        double prev = root;
        std::vector<double> placed = {root};
        for (std::size_t k = 1; k < e.tones.size(); ++k) {
            double t = root + e.tones[k].dp;
            // Without a vocabulary a tone keeps its offset unless it would not rise above the
            // previous tone; it then goes an octave above that tone.
            if (empty) {
                if (t <= prev)
                    t = prev + 12;
            } else {
                // With a vocabulary the tone snaps to it. If it does not rise, it takes the next
                // vocab pitch above the snapped previous tone.
                t = chSnap(t, vocab2);
                if (t <= prev)
                    t = up(chSnap(prev, vocab2), vocab2);
            }
            // Under KEEP RANGE, a tone above hi tries, in order: the next step above the previous
            // tone if that fits under hi; pitches walked down from hi, while above the root, that
            // are not already placed; the source tone's own pitch if it lies in (root, hi]; and
            // finally the previous tone clamped between root and hi. With no vocab, root 60,
            // previous 67 and hi 72, a tone at 74 becomes 61.
            if (keep.range && t > hi) {
                const double u = empty ? prev + 12 : up(chSnap(prev, vocab2), vocab2);
                std::optional<double> found;
                if (u <= hi)
                    found = u;
                for (double d = empty ? hi - 11 : down(chSnap(hi + 1, vocab2), vocab2); !found && d > root;
                     d = empty ? d - 12 : down(chSnap(d, vocab2), vocab2)) {
                    if (!contains(placed, d))
                        found = d;
                }
                const Ev& src = a.ev[i];
                if (!found && k < src.tones.size()) {
                    const double own = src.p + src.tones[k].dp;
                    if (own > root && own <= hi)
                        found = own;
                }
                t = found ? *found : jsMax(root, jsMin(prev, hi));
            }
            e.tones[k].dp = t - root;
            placed.push_back(t);
            // Keeping the maximum means a tone that fell back below never pulls the next tone's
            // floor down.
            prev = jsMax(prev, t);
        }
    }
}

// One attempt series of one recipe: factors 1, 0.66 and 0.33 of the amount, each from
// the same seed. Returns the first accepted result.
std::optional<LiveStep> attemptSeries(const RecipeTable& table, std::size_t position, const Analysis& a,
                                      const std::string& group, double amount, const Keep& keep, double seed,
                                      const Corpus& corpus, bool& produced, bool& blocked)
{
    // Positions are 1-based; 0 marks no explicit recipe in chLiveStepWith.
    const auto& [id, recipe] = table[position - 1];
    const int g = groupIndex(group);
    const std::size_t n = a.ev.size();
    for (double f : {1.0, 0.66, 0.33}) {
        // The seed depends only on the run seed, the position and the group, so each factor
        // replays the same draws with a smaller amount.
        Rng rng = chRand(chSeedOf(seed, static_cast<double>(position), g + 4606));
        const double am = amount * f;
        const std::vector<double> vocab = chVocab(a, am, keep);
        const std::optional<Recipe> r = recipe(a, rng, am, vocab, corpus, keep);
        // Results with a different event count are skipped, since every later step pairs events
        // with the source by index.
        if (!r || !r->events || r->events->empty() || r->events->size() != n)
            continue;
        // Set once the recipe gave a usable event list, even when the checks below reject it. This
        // lets the caller name a recipe that had something to say.
        produced = true;
        const std::vector<Ev>& raw = *r->events;
        std::vector<Ev> E = raw;
        for (std::size_t i = 0; i < n; ++i) {
            // The melody group and KEEP RHYTHM restore the source timing; the rhythm group
            // restores the source pitches.
            if (keep.rhythm || group == "melody") {
                E[i].s = a.ev[i].s;
                E[i].l = a.ev[i].l;
            }
            if (group == "rhythm")
                E[i].p = a.ev[i].p;
        }
        if (keep.pitch && !a.pcs.empty())
            for (Ev& e : E)
                e.p = chSnap(e.p, a.pcs);
        // Octave shifts bring each pitch into lo..hi. A pitch still below lo, for a source range
        // narrower than an octave, is raised to lo itself.
        if (keep.range) {
            for (Ev& e : E) {
                if (!std::isfinite(e.p))
                    continue;
                if (std::isfinite(a.lo))
                    e.p = octavesUpTo(e.p, a.lo);
                if (std::isfinite(a.hi))
                    e.p = octavesDownTo(e.p, a.hi);
                if (a.lo > e.p)
                    e.p = a.lo;
            }
        }
        // Every event of every motif occurrence is restored whole, within the event count.
        if (keep.motif && a.motif && a.motif->len > 0) {
            for (int s : a.motif->starts) {
                for (int j = s; j < s + a.motif->len && j < a.n && s < a.n; ++j) {
                    const auto u = static_cast<std::size_t>(j);
                    E[u].s = a.ev[u].s;
                    E[u].l = a.ev[u].l;
                    E[u].p = a.ev[u].p;
                }
            }
        }
        // n is at least 1 here. With one event, index 0 is simply restored twice.
        if (keep.ends) {
            for (std::size_t i : {std::size_t{0}, n - 1}) {
                E[i].s = a.ev[i].s;
                E[i].p = a.ev[i].p;
            }
        }
        // Onsets must lie in [0, len - 0.25] and rise by more than 0.01, and pitches in 12..108.
        // Lengths are cut to the window but kept at 0.25 or more: with len 16, onset 15 and length
        // 4 become 1. KEEP CONTOUR also demands each step's direction from the source contour.
        bool valid = true;
        for (std::size_t i = 0; i < n && valid; ++i) {
            Ev& e = E[i];
            valid = e.s >= 0 && e.s <= a.len - 0.25 && (i == 0 || e.s > E[i - 1].s + 0.01) && e.p >= 12 && e.p <= 108;
            e.l = jsMax(0.25, jsMin(e.l, a.len - e.s));
            if (valid && keep.contour && n >= 2 && i + 1 < n)
                valid = signOf(E[i + 1].p - e.p) == a.contour[i];
        }
        // A rejection counts as blocked only if the recipe actually changed some event; an
        // unchanged rejection says nothing about KEEP or room.
        if (!valid) {
            for (std::size_t i = 0; i < n; ++i)
                if (!sameSlp(raw[i], a.ev[i]))
                    blocked = true;
            continue;
        }
        if (group == "melody" || group == "motif")
            revoice(E, a, chVocab(a, am, keep), keep);
        bool unchanged = true;
        for (std::size_t i = 0; i < n; ++i)
            unchanged = unchanged && sameSlp(E[i], a.ev[i]);
        // An outcome identical to the source is no step; the next, smaller factor is tried.
        if (unchanged)
            continue;
        LiveStep step;
        step.failed = false;
        step.id = id;
        step.events = std::move(E);
        step.sentence = r->sentence;
        return step;
    }
    return std::nullopt;
}

} // namespace

// Blocked wins over a recipe name. kept chooses between the KEEP wording and the no-room wording.
// Otherwise the recipe's display name from algoNames is used when listed, its id when not.
std::string chFailureSentence(const std::string& group, const LiveStep& step)
{
    std::string reason;
    if (step.blocked) {
        reason = step.kept ? "KEEP holds it back." : "no room for it here.";
    } else if (!step.id.empty()) {
        std::string label = step.id;
        for (const auto& [id, name] : algoNames(group))
            if (id == step.id)
                label = name;
        reason = label + " has nothing to do here.";
    } else {
        reason = "nothing to do here.";
    }
    return upper(group) + ": " + reason;
}

namespace {

// True when the run used exactly that recipe id in that group.
bool holds(const std::vector<std::pair<std::string, std::string>>& used, const char* group, const char* id)
{
    return std::find(used.begin(), used.end(), std::pair<std::string, std::string>{group, id}) != used.end();
}

} // namespace

// From an amount of 0.34, and without KEEP PITCH, the analysed classes are widened by the key's
// classes not yet present; the analysed classes stay first.
std::vector<double> chVocab(const Analysis& a, double amount, const Keep& keep)
{
    std::vector<double> vocab = a.pcs;
    if (amount >= 0.34 && !keep.pitch)
        for (double pc : a.key.pcs)
            if (!contains(vocab, pc))
                vocab.push_back(pc);
    return vocab;
}

// A named recipe that is in the table runs alone, with the last table entry of that id. Otherwise
// every recipe but widen, mirror and reverse runs, in an order shuffled by draws from the seed and
// group, until one succeeds. produced is reset per recipe, but blocked gathers over all, and the
// failure names the first recipe that produced output.
LiveStep chLiveStepWith(const RecipeTable& table, const Analysis& a, const std::string& group,
                        const std::string& algo, double amount, const Keep& keep, double seed, const Corpus& corpus)
{
    LiveStep fail;
    bool produced = false, blocked = false;
    std::size_t explicitAt = 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].first == algo)
            explicitAt = i + 1;
    if (!algo.empty() && algo != "auto" && explicitAt > 0) {
        if (auto step = attemptSeries(table, explicitAt, a, group, amount, keep, seed, corpus, produced, blocked))
            return *step;
        fail.id = algo;
    } else {
        Rng rng = chRand(chSeedOf(seed, 41072, groupIndex(group)));
        struct O {
            std::size_t position;
            double key;
        };
        std::vector<O> order;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const std::string& id = table[i].first;
            if (id == "widen" || id == "mirror" || id == "reverse")
                continue;
            order.push_back({i + 1, rng()});
        }
        std::stable_sort(order.begin(), order.end(), [](const O& x, const O& y) { return x.key < y.key; });
        for (const O& o : order) {
            produced = false;
            if (auto step = attemptSeries(table, o.position, a, group, amount, keep, seed, corpus, produced, blocked))
                return *step;
            if (produced && fail.id.empty())
                fail.id = table[o.position - 1].first;
        }
    }
    fail.blocked = blocked;
    // kept tells chFailureSentence that some KEEP flag was set while a change was blocked.
    fail.kept = blocked && keep.any();
    return fail;
}

LiveStep chLiveStep(const Analysis& a, const std::string& group, const std::string& algo, double amount,
                    const Keep& keep, double seed, const Corpus& corpus)
{
    // Any group other than rhythm or melody uses the motif recipes.
    const RecipeTable& table = group == "rhythm" ? rhythmRecipes() : group == "melody" ? melodyRecipes() : motifRecipes();
    return chLiveStepWith(table, a, group, algo, amount, keep, seed, corpus);
}

Result chaosLive(const std::vector<ChNote>& notes, double len, const Options& options)
{
    Result res;
    const double amount = jsMax(0, jsMin(1, options.amount));
    std::vector<std::string> groups;
    // Groups always run in kGroups order, whatever order the options list them in.
    for (std::size_t i = 0; i < 3; ++i)
        if (options.groups[i])
            groups.emplace_back(kGroups[i]);
    if (groups.empty() || amount <= 0) {
        res.same = true;
        return res;
    }

    const Context* ctx = options.context ? &*options.context : nullptr;
    // A context with no tones, no key and no kicks is treated as no context, so neither key
    // finding nor harmonising happens.
    if (ctx && ctx->tones.empty() && ctx->keyPcs.empty() && ctx->kicks.empty())
        ctx = nullptr;
    Key key;
    if (ctx)
        key = chKeyCtx(notes, *ctx);
    Analysis a0 = chAnalyze(notes, len);
    // The given key is firm when it was not guessed, or when there are no tones that could
    // contradict a guess.
    const bool keyFirm = ctx && !ctx->keyPcs.empty() && (!ctx->keyGuessed || ctx->tones.empty());
    if (ctx) {
        a0.key = key;
        a0.keyFirm = keyFirm;
    }
    if (a0.n <= 2) {
        res.failed = true;
        res.error = "Too few notes here for TWIST IT (it needs at least 3).";
        return res;
    }

    // Groups chain: each successful step re-analyses its own output, so the next group varies the
    // already varied line. The context key is set again because chAnalyze finds its own.
    Analysis a = a0;
    std::vector<Ev> current;
    std::vector<std::string> sentences;
    bool any = false;
    for (const std::string& g : groups) {
        const auto it = options.algo.find(g);
        const LiveStep step = chLiveStep(a, g, it == options.algo.end() ? "" : it->second, amount, options.keep,
                                         options.seed, options.corpus);
        if (!step.failed) {
            any = true;
            res.used.emplace_back(g, step.id);
            sentences.push_back(step.sentence);
            current = step.events;
            a = chAnalyze(chToNotes(current), len);
            if (ctx) {
                a.key = key;
                a.keyFirm = keyFirm;
            }
        } else {
            // A failed group still records its recipe id when one was named or one produced
            // output.
            sentences.push_back(chFailureSentence(g, step));
            if (!step.id.empty())
                res.used.emplace_back(g, step.id);
        }
    }
    for (const std::string& s : sentences)
        res.desc += (res.desc.empty() ? "" : " ") + s;
    if (!any) {
        res.same = true;
        return res;
    }
    res.hasNotes = true;
    res.notes = chToNotes(current);

    // ------ Harmonising with the other slots
    if (ctx) {
        std::vector<bool> moved;
        std::vector<double> before;
        const bool colour = holds(res.used, "melody", "colour");
        // One moved and before entry per tone, in event then tone order. An event counts as moved
        // when its root pitch differs from the source's, or when it has no source partner. before
        // is filled only after the colour recipe, so otherwise chHarmonise ignores it.
        for (std::size_t i = 0; i < current.size(); ++i) {
            const bool pMoved = i >= a0.ev.size() || current[i].p != a0.ev[i].p;
            for (std::size_t j = 0; j < current[i].tones.size(); ++j) {
                moved.push_back(pMoved);
                if (colour)
                    before.push_back(i < a0.ev.size() && j < a0.ev[i].tones.size() && pMoved
                                         ? a0.ev[i].p + a0.ev[i].tones[j].dp
                                         : kNaN);
            }
        }
        // After retro or reverse, a note whose pitch occurs anywhere in the source is not
        // refitted.
        if (holds(res.used, "motif", "retro") || holds(res.used, "motif", "reverse"))
            for (std::size_t k = 0; k < moved.size(); ++k)
                if (std::any_of(notes.begin(), notes.end(), [&](const ChNote& n) { return n.p == res.notes[k].p; }))
                    moved[k] = false;
        std::optional<std::vector<ChNote>> reference;
        // After mirror or invert, the new line itself becomes the contour reference, so
        // harmonising cannot undo the reshaped direction.
        if (holds(res.used, "melody", "mirror") || holds(res.used, "motif", "invert"))
            reference = res.notes;
        HarmReport report;
        res.notes = chHarmonise(res.notes, notes, len, *ctx, key, options.keep, moved, before, &report,
                                reference ? &*reference : nullptr);
        if (report.colourDropped != 0)
            res.desc += report.colourKept == 0 ? " The colour clashes with the other slots: left out."
                                               : " Part of the colour clashes with the other slots: that part left out.";
        if (report.fitted != 0)
            res.desc += " " + json::jsNumber(report.fitted) + (report.fitted > 1 ? " notes" : " note") +
                        " fitted to the other slots.";
    }

    // ------ Register
    double sumIn = 0, sumOut = 0, lo = 1e9, hi = -1e9;
    // The source's mean and range; the range gives chRoleBounds its starting bounds.
    for (const ChNote& n : notes) {
        sumIn += n.p;
        lo = jsMin(lo, n.p);
        hi = jsMax(hi, n.p);
    }
    for (const ChNote& n : res.notes)
        sumOut += n.p;
    const double meanIn = sumIn / static_cast<double>(notes.size());
    const double meanOut = sumOut / static_cast<double>(std::max<std::size_t>(1, res.notes.size()));
    // The mean difference rounded to whole octaves: means 62 in and 49 out give round(13/12) = 1,
    // a shift of +12.
    const double shift = model::jsRound((meanIn - meanOut) / 12) * 12;
    // A pitch that is not a number would make the shift one too; it then moves nothing.
    if (shift != 0 && std::isfinite(shift) && !options.keep.range && !options.keep.ends) {
        for (ChNote& n : res.notes)
            n.p += shift;
        res.desc += shift > 0 ? " The line moved back up into its register." : " The line moved back down into its register.";
    }
    // The fold moves a pitch by octaves toward the role bounds only while the move keeps it inside
    // the opposite bound. KEEP CONTOUR skips it, since it would change directions.
    const auto bounds = chRoleBounds(options.role, lo, hi);
    if (!options.keep.contour) {
        int folded = 0;
        for (ChNote& n : res.notes) {
            if (!std::isfinite(n.p))
                continue;
            const double before = n.p;
            // Result pitches lie in 12..108, so these loops are short; the cap only guards
            // bounds made of absurd input pitches.
            for (int i = 0; i < kOctaveSteps && n.p < bounds.first && n.p + 12 <= bounds.second; ++i)
                n.p += 12;
            for (int i = 0; i < kOctaveSteps && n.p > bounds.second && n.p - 12 >= bounds.first; ++i)
                n.p -= 12;
            folded += n.p != before ? 1 : 0;
        }
        if (folded != 0)
            res.desc += " " + json::jsNumber(folded) + (folded > 1 ? " notes" : " note") + " folded into the " +
                        upper(options.role) + " register.";
    }

    // The identity compares the source analysis with the final notes, after harmonising and
    // folding. A single group uses that group's weights, several the general ones.
    Analysis af = chAnalyze(res.notes, len);
    if (ctx)
        af.key = key;
    res.identity = chIdentity(a0, af, groups.size() == 1 ? groups[0] : "");
    return res;
}

} // namespace tv8::chaos
