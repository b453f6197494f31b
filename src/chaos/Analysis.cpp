/*
 * Builds the Analysis record of a note list. Notes whose onsets round to the same thousandth form
 * one event; events are ordered by onset with NaN keys last. From those events come the line,
 * intervals, contour, inter-onset gaps, off-beat share and a repeated figure, while pitch classes,
 * range and key come from all notes. chToNotes turns events back into notes. The NaN-aware compare
 * and equality helpers keep the sorts strictly ordered, and they put all NaN keys in one group.
 */
#include "chaos/Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "model/Json.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {
namespace {

using model::jsMax;
using model::jsMin;
using model::jsRound;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ascending with NaN last, so the order stays strict whatever the input.
bool lessNanLast(double a, double b)
{
    // A NaN is never less than anything, and any number is less than NaN, so NaNs collect at the
    // end.
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// Equal as numbers, or both NaN: one group, one pitch class.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Rounded to thousandths; -0 becomes 0.
double round3(double x)
{
    // Adding 0.0 turns -0 into +0, because -0 + 0 is +0.
    return jsRound(x * 1000) / 1000 + 0.0;
}

double signOf(double x)
{
    if (x > 0)
        return 1;
    if (x < 0)
        return -1;
    // NaN fails all three comparisons, so it gets NaN.
    return x == 0 ? 0 : kNaN;
}

std::optional<Motif> findMotif(const std::vector<double>& intervals, int n)
{
    std::optional<Motif> motif;
    // Figures of 4 events are tried first; once one is found, the 3-event pass is skipped.
    for (int L : {4, 3}) {
        if (motif || n < L)
            continue;
        // Window keys in order of first appearance, each with its starts.
        std::vector<std::pair<std::string, std::vector<int>>> keys;
        for (int i = 0; i + L <= n; ++i) {
            std::string text;
            // A window of L events has L - 1 intervals, from i to i + L - 2. They are joined as
            // text, so intervals 2, -1, 3 give the key "2,-1,3".
            for (int k = i; k <= i + L - 2; ++k) {
                if (k > i)
                    text += ',';
                text += json::jsNumber(intervals[static_cast<std::size_t>(k)]);
            }
            auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& e) { return e.first == text; });
            if (it == keys.end())
                keys.push_back({std::move(text), {i}});
            else
                it->second.push_back(i);
        }
        for (const auto& [text, starts] : keys) {
            std::vector<int> kept;
            // Keeps starts greedily without overlap. For example, starts 0, 2, 4 with L = 4 keep 0
            // and 4.
            for (int s : starts)
                if (kept.empty() || s >= kept.back() + L)
                    kept.push_back(s);
            // A key replaces the current best only with strictly more kept starts, so ties go to
            // the key seen first.
            if (kept.size() < 2 || (motif && kept.size() <= motif->starts.size()))
                continue;
            Motif m;
            m.len = L;
            m.intervals.assign(intervals.begin() + kept.front(), intervals.begin() + kept.front() + L - 1);
            m.starts = std::move(kept);
            motif = std::move(m);
        }
    }
    // With nothing repeated, the opening 3 or 4 events become the figure. n >= 3 guarantees at
    // least len - 1 intervals exist.
    if (!motif && n >= 3) {
        Motif m;
        m.len = std::min(n, 4);
        m.starts = {0};
        m.intervals.assign(intervals.begin(), intervals.begin() + m.len - 1);
        m.fallback = true;
        motif = std::move(m);
    }
    return motif;
}

} // namespace

std::vector<Ev> chEvents(const std::vector<ChNote>& notes)
{
    std::vector<double> keys;
    std::vector<std::vector<ChNote>> groups;
    for (const ChNote& note : notes) {
        // Onsets 1.0001 and 1.0004 both give key 1000, so they join one event.
        const double k = jsRound(note.s * 1000);
        auto it = std::find_if(keys.begin(), keys.end(), [&](double x) { return sameValue(x, k); });
        if (it == keys.end()) {
            keys.push_back(k);
            groups.push_back({note});
        } else {
            groups[static_cast<std::size_t>(it - keys.begin())].push_back(note);
        }
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lessNanLast(keys[a], keys[b]); });

    std::vector<Ev> events;
    events.reserve(order.size());
    for (std::size_t g : order) {
        std::vector<ChNote>& group = groups[g];
        // Lowest pitch first, so front() supplies the event's onset and pitch.
        std::stable_sort(group.begin(), group.end(), [](const ChNote& a, const ChNote& b) { return lessNanLast(a.p, b.p); });
        Ev e;
        e.s = group.front().s;
        e.p = group.front().p;
        // Starting from -inf lets any length win, including negative ones.
        e.l = -kInf;
        for (const ChNote& note : group)
            e.l = jsMax(e.l, note.l);
        for (const ChNote& note : group)
            e.tones.push_back({note.p - e.p, note.v, e.l > 0 ? note.l / e.l : 1});
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<ChNote> chToNotes(const std::vector<Ev>& events)
{
    std::vector<ChNote> notes;
    for (const Ev& e : events)
        for (const ChTone& t : e.tones)
            notes.push_back({round3(e.s), round3(jsMax(e.l * t.lr, 0.1)), e.p + t.dp, t.v});
    return notes;
}

Analysis chAnalyze(const std::vector<ChNote>& notes, double len)
{
    Analysis a;
    a.ev = chEvents(notes);
    a.n = static_cast<int>(a.ev.size());
    for (const Ev& e : a.ev) {
        if (!a.pitch.empty()) {
            // The first event has no interval, so intervals and contour hold n - 1 entries.
            a.intervals.push_back(e.p - a.pitch.back());
            a.contour.push_back(signOf(a.intervals.back()));
        }
        a.pitch.push_back(e.p);
        a.onsets.push_back(e.s);
    }
    a.lo = kInf;
    a.hi = -kInf;
    // Pitch classes and range cover every note, including upper chord tones, not just each event's
    // lowest pitch.
    for (const ChNote& note : notes) {
        const double pc = pitchClass(note.p);
        if (std::none_of(a.pcs.begin(), a.pcs.end(), [&](double x) { return sameValue(x, pc); }))
            a.pcs.push_back(pc);
        a.lo = jsMin(a.lo, note.p);
        a.hi = jsMax(a.hi, note.p);
    }
    for (int i = 0; i < a.n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // The last gap wraps to the next window's first onset. Onsets 0, 4, 10 with len 16 give
        // gaps 4, 6, 6.
        a.iois.push_back(i + 1 < a.n ? a.onsets[u + 1] - a.onsets[u] : a.onsets[0] + len - a.onsets[u]);
    }
    a.len = len;
    int off = 0;
    for (double s : a.onsets) {
        const double r = jsRound(s);
        // An onset is off-beat when its nearest step is odd, or when it lies more than 0.01 from a
        // whole step. So 3 and 2.5 are off, while 2.005 is on. fabs makes -1 count for negative
        // odd steps.
        if (std::fabs(model::jsRem(r, 2)) == 1 || std::fabs(s - r) > 0.01)
            ++off;
    }
    // With no events the share is 0, which avoids dividing by zero.
    a.offbeat = a.n > 0 ? static_cast<double>(off) / a.n : 0;
    a.key = chKey(notes);
    a.motif = findMotif(a.intervals, a.n);
    return a;
}

} // namespace tv8::chaos
