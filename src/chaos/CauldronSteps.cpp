// The MAGIC CAULDRON's step moves: cut, echo, octave lift and drop, and one-recipe TWIST IT runs.
#include "chaos/CauldronSteps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "chaos/ChRand.h"
#include "chaos/Surprise.h"
#include "model/ChaosState.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {

namespace {

using model::Note;

// The most notes a cut or an echo may leave.
constexpr double kMaxNotes = 64;

double r3(double x)
{
    return model::jsRound(x * 1000) / 1000;
}

// thr: the last onset's loop position, less a hair so that a piece landing on it counts.
double lastThreshold(const std::vector<Note>& notes, const PlayWindow& w)
{
    // With no notes, last stays -1 and the threshold falls just below it.
    double last = -1;
    for (const auto& n : notes)
        last = model::jsMax(last, w.pos(n.s));
    return last - 0.000001;
}

int groupOfLetter(char letter)
{
    // Any letter other than r and m maps to the third group.
    return letter == 'r' ? 0 : letter == 'm' ? 1 : 2;
}

CauldronOut groupStep(const std::string& id, double a, double seed, int attempt, const std::array<bool, 4>& keep,
                      const std::vector<Note>& notes, const CauldronKitchen& kitchen)
{
    // Only the group named by the id's first letter runs; the other two are switched off.
    const auto g = static_cast<std::size_t>(groupOfLetter(id[0]));
    model::ChaosSet set;
    set.groups = {false, false, false};
    set.groups[g] = true;
    set.algo = {"auto", "auto", "auto"};
    // The third attempt lets the driver pick, so a recipe that cannot act here still may.
    if (attempt != 2)
        set.algo[g] = id.substr(2);
    set.amount = a;
    set.keep = keep;
    set.listen = true;
    std::optional<chaos::Context> ctx;
    // The context is copied because the options take ownership of it.
    if (kitchen.context)
        ctx = *kitchen.context;
    chaos::Options options =
        chOptionsOf(set, seed, kitchen.corpus ? *kitchen.corpus : std::vector<std::vector<double>>{}, std::move(ctx));
    ChRun run = chRunWindowed(notes, *kitchen.pattern, std::move(options));
    CauldronOut out;
    // A run that yields no notes leaves the input as it was.
    if (run.result.hasNotes) {
        out.notes = std::move(run.notes);
        chRideRatchets(out.notes, notes);
    } else {
        out.notes = notes;
    }
    return out;
}

} // namespace

// ------ Cut and echo

CauldronOut cauldronCut(const std::vector<Note>& notes, const PlayWindow& w, double amount, bool ends)
{
    // The amount is truncated, so 3.7 cuts in 3, and anything below 2 cuts in 2.
    double pieces = std::trunc(model::jsMax(amount, 2));
    if (!(pieces >= 2))
        pieces = 2; // an amount that is not a number cuts in two
    const auto c = static_cast<double>(notes.size());
    // The largest k from pieces down to 2 with k x c within the limit, else 1.
    double k = c == 0 ? pieces : std::min(pieces, std::floor(kMaxNotes / c));
    if (k < 2)
        k = 1;
    CauldronOut out;
    if (k < pieces)
        out.message = k < 2 ? "too many notes to cut (64 at most)"
                            : "cut in " + cutWord(k) + ", not " + cutWord(pieces) + " (64 notes at most)";
    if (k < 2) {
        out.notes = notes;
        return out;
    }
    const double thr = lastThreshold(notes, w);
    const int count = static_cast<int>(k);
    out.notes.reserve(notes.size() * static_cast<std::size_t>(count));
    for (const auto& n : notes) {
        const double piece = n.l / k;
        // With ends kept, a note that starts at the last onset, or whose last piece would reach
        // it, stays whole.
        if (ends && (w.pos(n.s) >= thr || w.pos(n.s) + piece * (k - 1) >= thr)) {
            out.notes.push_back(n);
            continue;
        }
        for (int i = 0; i < count; ++i)
            out.notes.push_back(Note{r3(n.s + piece * i), r3(i < count - 1 ? piece * 0.85 : piece), n.p, n.v, 0,
                                     n.rec, n._fresh});
    }
    return out;
}

CauldronOut cauldronEcho(const std::vector<Note>& notes, const PlayWindow& w, bool ends)
{
    CauldronOut out;
    // At 32 notes, doubling reaches the limit of 64, so 33 or more are refused.
    if (notes.size() >= 33) {
        out.message = "too many notes for an echo (64 at most)";
        out.notes = notes;
        return out;
    }
    const double thr = lastThreshold(notes, w);
    out.notes.reserve(notes.size() * 2);
    for (const auto& n : notes) {
        if (ends && (w.pos(n.s) >= thr || w.pos(n.s) + n.l / 2 >= thr)) {
            out.notes.push_back(n);
            continue;
        }
        Note first = n;
        first.l = r3(n.l / 2);
        out.notes.push_back(first);
        // The repeat takes the second half at 60% velocity. A 1-step note at velocity 1 becomes
        // two 0.5-step notes, the second at s + 0.5 with velocity 0.6.
        out.notes.push_back(Note{r3(n.s + n.l / 2), r3(n.l / 2), n.p, r3(n.v * 0.6), 0, n.rec, n._fresh});
    }
    return out;
}

// ------ Octave moves

std::vector<Note> cauldronOctave(const std::vector<Note>& notes, const PlayWindow& w, double shift, double chance,
                                 double seed, const std::string& role, bool range, bool ends)
{
    std::vector<Note> out = notes;
    if (notes.empty())
        return out;
    // A seeded generator, so the same seed picks the same notes.
    const std::function<double()> rng = chaos::chRand(seed);
    std::size_t first = 0;
    std::size_t last = 0;
    double lo = notes[0].p;
    double hi = notes[0].p;
    // first and last are the notes earliest and latest in loop position; on a tie the lower index
    // stays.
    for (std::size_t i = 1; i < notes.size(); ++i) {
        const double at = w.pos(notes[i].s);
        if (at < w.pos(notes[first].s))
            first = i;
        if (at > w.pos(notes[last].s))
            last = i;
        lo = model::jsMin(lo, notes[i].p);
        hi = model::jsMax(hi, notes[i].p);
    }
    std::pair<double, double> bounds =
        role.empty() ? std::pair{model::jsMin(lo, 12), model::jsMax(hi, 96)} : chaos::chRoleBounds(role, lo, hi);
    // Keeping range allows only moves that land inside the current lowest..highest span.
    if (range)
        bounds = {lo, hi};
    const auto may = [&](std::size_t i) {
        const double to = out[i].p + shift;
        return (!ends || (i != first && i != last)) && to >= bounds.first && to <= bounds.second;
    };
    const double count = static_cast<double>(notes.size());
    // At most half the notes move, rounded up: 5 notes allow 3 moves.
    const double maxMoves = std::max(1.0, std::ceil(count * 0.5));
    double moved = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double r = rng(); // drawn for every note, also once the limit is reached
        if (moved < maxMoves && chance > r && may(i)) {
            out[i].p += shift;
            ++moved;
        }
    }
    // If nothing moved, one random note is tried, but it still moves only if allowed.
    if (moved == 0) {
        const double r = rng();
        // The min covers r * count reaching count.
        const auto i = std::min(static_cast<std::size_t>(std::floor(r * count)), out.size() - 1);
        if (may(i))
            out[i].p += shift;
    }
    return out;
}

// ------ One step

CauldronOut cauldronStep(const std::string& id, double amount, double a, double seed, int attempt,
                         const std::array<bool, 4>& keep, const std::vector<Note>& notes,
                         const CauldronKitchen& kitchen)
{
    // Ids of the form "letter:recipe" run one recipe group; without a pattern the notes come back
    // unchanged.
    if (id.size() >= 3 && id[1] == ':') {
        if (!kitchen.pattern)
            return CauldronOut{notes, {}};
        return groupStep(id, a, seed, attempt, keep, notes, kitchen);
    }
    if (id == "cut")
        return cauldronCut(notes, kitchen.window, amount, keep[3]);
    if (id == "echo")
        return cauldronEcho(notes, kitchen.window, keep[3]);
    if (id == "lift" || id == "drop") {
        const std::string role = kitchen.context ? kitchen.context->role : std::string();
        // a is read as a percentage chance, so 50 gives 0.5. keep[2] keeps range and keep[3] keeps
        // ends.
        return CauldronOut{cauldronOctave(notes, kitchen.window, id == "lift" ? 12 : -12, a / 100, seed, role,
                                          keep[2], keep[3]),
                           {}};
    }
    // An unknown id leaves the notes unchanged, with no message.
    return CauldronOut{notes, {}};
}

} // namespace tv8::chaos
