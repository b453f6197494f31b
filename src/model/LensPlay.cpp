// The lens at play time: DIV with its cache and step velocities, ratchets,
// DENSITY and PROB.
#include "model/LensPlay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/Pattern.h"
#include "model/ScriptNumber.h"
#include "model/SeqCore.h"
#include "model/XfHash.h"

namespace tv8::seq {

using tv8::model::DivView;
using tv8::model::jsMax;
using tv8::model::jsMin;
using tv8::model::jsRem;
using tv8::model::jsRound;
using tv8::model::Note;
using tv8::model::Pattern;
using tv8::model::Xf;
using NoteList = std::vector<std::shared_ptr<Note>>;

// ------ DIV

NoteList xfDiv(const NoteList& notes, double start, double length, double n, NoteList* sources)
{
    // A pattern's window is at most its 16 steps. Capping a longer one keeps
    // every gap, and so the piece loop below, within 16 steps.
    if (length > 16)
        length = 16;
    std::vector<double> pos(notes.size());
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        pos[i] = jsRem(jsRem(notes[i]->s - (start - 1), 16) + 16, 16);
        if (pos[i] < length) // NaN positions (non-finite onsets) count as outside
            inside.push_back(i);
    }
    // A DIV of 1 or less (or NaN) would swallow notes instead of cutting them.
    if (inside.empty() || !(n > 1)) {
        if (sources)
            *sources = notes;
        return notes;
    }

    NoteList out;
    NoteList from;
    out.reserve(notes.size() * 2);
    from.reserve(notes.size() * 2);
    auto emit = [&](std::shared_ptr<Note> note, const std::shared_ptr<Note>& source) {
        out.push_back(std::move(note));
        from.push_back(source);
    };

    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!(pos[i] < length))
            emit(notes[i], notes[i]);

    // Grouped by onset, input order kept within each onset.
    std::stable_sort(inside.begin(), inside.end(), [&](std::size_t a, std::size_t b) { return pos[a] < pos[b]; });
    const double first = pos[inside.front()];
    std::vector<double> starts;
    for (std::size_t g = 0; g < inside.size();) {
        const double onset = pos[inside[g]];
        std::size_t end = g;
        while (end < inside.size() && pos[inside[end]] == onset)
            ++end;
        const double next = end < inside.size() ? pos[inside[end]] : first + length;
        const double gap = next - onset;

        starts.clear();
        if (!(n > gap)) {
            // n <= gap <= 16 here, so this runs at most 16 times.
            for (double k = 0; k < n; ++k) {
                const double q = onset + jsRound(gap * k / n);
                if (starts.empty() || q != starts.back()) // starts never fall, so this skips every repeat
                    starts.push_back(q);
            }
        }
        for (std::size_t j = g; j < end; ++j) {
            const std::shared_ptr<Note>& note = notes[inside[j]];
            if (starts.empty()) {
                emit(note, note);
                continue;
            }
            const double pieceLength = std::ceil(note->l / n);
            for (std::size_t k = 0; k < starts.size(); ++k) {
                const double q = starts[k];
                const double pieceEnd = k + 1 < starts.size() ? starts[k + 1] : onset + gap;
                auto piece = std::make_shared<Note>();
                piece->s = jsRem(jsRem(q, length) + start - 1, 16);
                piece->l = jsMax(1, jsMin(pieceEnd - q, pieceLength));
                piece->p = note->p;
                piece->v = note->v;
                piece->r = note->r > 1 ? note->r : 0;
                emit(std::move(piece), note);
            }
        }
        g = end;
    }
    if (sources)
        *sources = std::move(from);
    return out;
}

namespace {

bool sameNoteValues(const Note& a, const Note& b)
{
    // `_fresh` only changes the highlight, never what plays.
    return a.s == b.s && a.l == b.l && a.p == b.p && a.v == b.v && a.r == b.r && a.rec == b.rec;
}

bool cacheMatches(const DivView& view, const Pattern& pattern, const Xf& lens)
{
    const NoteList& notes = pattern.part.notes;
    if (view.div != lens.div || view.start != pattern.start || view.length != pattern.length)
        return false;
    if (view.divVel != lens.divVel) // NaN velocities never match: such a cache is rebuilt
        return false;
    if (notes.size() != view.keyPtrs.size())
        return false;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i] != view.keyPtrs[i] || !sameNoteValues(*notes[i], view.keyNotes[i]))
            return false;
    return true;
}

// The step a note's onset lies in, when it is a key a map of ints can hold.
bool stepOf(double s, int& step)
{
    const double f = std::floor(s);
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) // NaN fails too
        return false;
    step = static_cast<int>(f);
    return true;
}

} // namespace

const NoteList& xfPlayNotes(const Pattern& pattern)
{
    if (!pattern.xf || !(pattern.xf->div > 1))
        return pattern.part.notes;
    const Xf& lens = *pattern.xf;
    if (pattern.divView && cacheMatches(*pattern.divView, pattern, lens))
        return pattern.divView->notes;

    // A new cache, not a changed one: member-wise copies of the pattern share
    // the old one, and their callers may still hold its list.
    auto view = std::make_shared<DivView>();
    view->div = lens.div;
    view->start = pattern.start;
    view->length = pattern.length;
    view->divVel = lens.divVel;
    view->keyPtrs = pattern.part.notes;
    view->keyNotes.reserve(pattern.part.notes.size());
    NoteList held;
    NoteList played;
    for (const auto& n : pattern.part.notes) {
        view->keyNotes.push_back(*n);
        (n->rec ? held : played).push_back(n);
    }
    view->notes = xfDiv(played, pattern.start, pattern.length, lens.div, &view->src);
    if (!lens.divVel.empty())
        for (auto& note : view->notes) {
            int step = 0;
            if (!stepOf(note->s, step))
                continue;
            const auto it = lens.divVel.find(step);
            if (it != lens.divVel.end() && it->second != note->v) {
                auto copy = std::make_shared<Note>(*note);
                copy->v = it->second;
                note = std::move(copy);
            }
        }
    // Notes still being recorded play as they are, after the divided ones.
    for (const auto& n : held) {
        view->notes.push_back(n);
        view->src.push_back(n);
    }
    pattern.divView = std::move(view);
    return pattern.divView->notes;
}

// ------ Ratchets

void xfRatchet(Pattern& pattern, double n)
{
    if (!pattern.part.usesNotes) {
        pattern.part.usesNotes = true;
        pattern.part.notes.clear();
    }
    for (const auto& note : pattern.part.notes)
        note->r = n > 1 ? n : 0;
}

// ------ DENSITY

double xfPrio(const Xf& lens, const Note& note)
{
    double prio = xfHash(lens.seed, note.s, note.p, 7);
    if (note.s - std::trunc(note.s / 4) * 4 == 0)
        prio += 1;
    if (note.s - std::trunc(note.s / 8) * 8 == 0)
        prio += 0.5;
    return prio;
}

std::optional<std::set<const Note*>> xfDensityKeep(const Pattern& pattern)
{
    const Xf& lens = xfPeek(pattern);
    if (lens.density >= 100)
        return std::nullopt;
    const NoteList& list = xfPlayNotes(pattern);
    const double count = static_cast<double>(list.size());
    const double keep = jsRound(count * lens.density / 100);
    std::set<const Note*> kept;
    // Checked as a double: a NaN or negative DENSITY keeps nothing and never
    // reaches the integer conversion.
    if (!(keep > 0))
        return kept;
    const std::size_t take = keep >= count ? list.size() : static_cast<std::size_t>(keep);

    std::vector<std::pair<double, const Note*>> ranked;
    ranked.reserve(list.size());
    for (const auto& n : list)
        ranked.emplace_back(xfPrio(lens, *n), n.get());
    // Priorities are never NaN (the hash reads NaN as 0), so this is a strict order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < take; ++i)
        kept.insert(ranked[i].second);
    return kept;
}

// ------ PROB

bool xfProbHit(std::optional<ProbCount>& counters, const Pattern& pattern, const std::shared_ptr<Note>& note)
{
    const Xf& lens = xfPeek(pattern);
    if (lens.prob >= 100)
        return true;
    if (!counters)
        counters.emplace();
    auto& counts = counters->counts;
    auto it = counts.find(note);
    if (it == counts.end())
        it = counts.emplace(std::weak_ptr<Note>(note), 0.0).first;
    const double c = it->second;
    it->second = c + 1;
    return lens.prob > 100 * xfHash(lens.seed, note->s, note->p, c + 1000);
}

} // namespace tv8::seq
