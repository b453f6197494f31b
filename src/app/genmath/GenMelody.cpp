// Melody builders: develop the idea's melody bar by bar, or grow a new one from a motif,
// through answers, restatements, phrase letters and edits; every bar passes one finish.
#include "app/genmath/GenMelody.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/ScriptNumber.h"

namespace tv8::app::gen {

using model::jsMax;
using model::jsMin;
using model::jsRem;

namespace {

// The last note in list order takes the root of the chord that closes the bar.
void snapToRoot(const Analysis& a, int b, double len, GLine& line)
{
    if (line.empty())
        return;
    // The root is taken from the chord sounding on the bar's last step, and the note moves to the
    // nearest pitch within ±6 semitones of that class.
    const double root = chordAt(a.bars.at(static_cast<std::size_t>(b)), len - 1).root;
    line.back().pitch = snapTo(line.back().pitch, {root});
}

GLine mirrored(const Analysis& a, int b, double len, const GLine& notes)
{
    if (notes.empty())
        return {};
    GLine out = notes;
    const double pivot = out.front().pitch;
    // The notes are mirrored about the first note's pitch. With a pivot of 64, a 67 becomes 61,
    // and then the last note snaps to the root.
    for (auto& n : out)
        n.pitch = 2 * pivot - n.pitch;
    snapToRoot(a, b, len, out);
    return out;
}

// Melody holds references to devMelody's arguments, so it lives only within that call. first is
// the bar the melody grows from, with its index in firstBar, and prev is the last finished bar
// that had notes.
struct Melody {
    const Analysis& a;
    const Mood& mood;
    const Proj& proj;
    GenRng& rng;
    const std::string& t;
    std::vector<double> scale;
    MelodyRange range;
    double factor;
    double velBase;
    std::optional<GLine> first;
    int firstBar = 0;
    std::optional<GLine> prev;

    double len(int b) const { return proj.len[static_cast<std::size_t>(b)]; }
    const std::vector<Seg>& segs(int b) const { return a.bars.at(static_cast<std::size_t>(b)); }

    // The pitch is snapped onto the scale first, so the step is taken from a scale tone.
    double stepFrom(double p, double dir) const { return scaleStep(snapTo(p, scale), dir, scale); }

    void rootSnap(GLine& line, int b) const { snapToRoot(a, b, len(b), line); }

    GLine mirror(const GLine& notes, int b) const { return mirrored(a, b, len(b), notes); }

    GLine below(const GLine& line, double l) const
    {
        GLine out;
        for (const auto& n : line)
            if (n.start < l)
                out.push_back(n);
        return out;
    }

    GLine answer(const GLine& line, int b) const { return answerLine(a, b, len(b), line); }

    GLine shifted(GLine line, double by) const
    {
        for (auto& n : line)
            n.pitch += by;
        return line;
    }

    GLine motif(int b) { return mkMotif(a, mood, b, rng, range.low, range.high, len(b)); }

    // The first note and on-beat notes stay put. Each other note uses one draw, plus a second draw
    // for the direction when it moves, which happens with a chance of 0.35.
    void vary(GLine& line)
    {
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (onBeat(line[i].start))
                continue;
            if (rng() < 0.35) {
                const double dir = rng() < 0.5 ? 1 : -1;
                line[i].pitch = stepFrom(line[i].pitch, dir);
            }
        }
    }

    void ornament(GLine& line)
    {
        const std::size_t n = line.size();
        // n is fixed before the loop, so appended notes are never revisited. They are appended
        // unsorted, and finish sorts them. A gap written as !(>= 2) also skips NaN starts.
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const GNote x = line[k], y = line[k + 1];
            if (!(y.start - x.start >= 2))
                continue;
            if (rng() < 0.55)
                line.push_back({x.start + 1, 1, stepFrom(x.pitch, y.pitch >= x.pitch ? 1 : -1), 0.85 * x.velocity});
        }
    }

    void simplify(GLine& line)
    {
        GLine out;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (i == 0 || onBeat(line[i].start) || rng() < 0.55)
                out.push_back(line[i]);
        line = std::move(out);
    }

    void close(GLine& line, int b) const
    {
        if (proj.nBars >= 2 && b == proj.nBars - 1 && !line.empty()) {
            rootSnap(line, b);
            // Length 99 lifts lenTo's ceiling, so the closing note is cut only by the bar's end
            // times the legato factor. Only the last bar of a tune of two or more bars closes this
            // way.
            line.back().length = 99;
        }
    }

    GLine motifBar(int b)
    {
        GLine line = motif(b);
        first = line;
        firstBar = b;
        close(line, b);
        return line;
    }

    GLine continuation(int b, bool sourceHasNotes)
    {
        const double interval = barInterval(a, firstBar, b);
        // Once some bar has finished with notes, "answer" and odd bars mirror the previous bar,
        // and other bars restate the first, cut to this bar's length and moved by the root
        // interval. If no bar has notes yet but the source does, the bar stays empty.
        if (prev) {
            if (t == "answer" || b % 2 == 1)
                return answer(*prev, b);
            return shifted(below(*first, len(b)), interval);
        }
        if (sourceHasNotes)
            return {};
        // Phrase letters: AABA gives A, A, B, A by b % 4, "answer" gives R on odd bars and A on
        // even ones, and "develop" gives D. Anything else is S, a shift that adds 2 on odd bars.
        char letter = 'S';
        if (t == "AABA")
            letter = "AABA"[b % 4];
        else if (t == "answer")
            letter = b % 2 == 1 ? 'R' : 'A';
        else if (t == "develop")
            letter = 'D';
        GLine line;
        switch (letter) {
        case 'A':
            line = shifted(*first, interval);
            break;
        case 'B':
            line = motif(b);
            break;
        case 'D':
            line = *first;
            for (std::size_t i = 1; i < line.size(); ++i)
                if (rng() < 0.35) {
                    const double dir = rng() < 0.5 ? 1 : -1;
                    line[i].pitch = stepFrom(line[i].pitch, dir);
                }
            break;
        case 'R':
            line = mirror(*first, b);
            break;
        default:
            line = shifted(*first, interval + (b % 2 == 1 ? 2 : 0));
            break;
        }
        close(line, b);
        return line;
    }

    GLine finish(const GLine& made, int b)
    {
        const double l = len(b);
        GLine line = below(made, l);
        std::stable_sort(line.begin(), line.end(), [](const GNote& x, const GNote& y) { return x.start < y.start; });
        // Onsets within a hundredth of a step are one onset; the keys stay numbers.
        GLine kept;
        std::vector<double> keys;
        for (const auto& n : line) {
            const double key = R(100 * n.start);
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                continue;
            keys.push_back(key);
            kept.push_back(n);
        }
        kept = lenTo(fitLine(a, b, kept, range.low, range.high), l, factor);
        // Only NaN velocities are filled, so idea notes keep their own.
        for (auto& n : kept)
            if (std::isnan(n.velocity))
                n.velocity = noteVel(velBase, n.start);
        // prev changes only on a non-empty bar, so empty bars never break an answer chain.
        if (!kept.empty())
            prev = kept;
        return kept;
    }
};

} // namespace

GLine answerLine(const Analysis& analysis, int b, double len, const GLine& line)
{
    GLine notes;
    for (const auto& n : line)
        if (n.start < len)
            notes.push_back(n);
    return mirrored(analysis, b, len, notes);
}

MelodyRange melodyRange(const Mood& mood)
{
    // E.g. e = 0.5 and v = −0.4 give R(−0.2), which is 0, so the range is 60..81. Since e and v
    // lie in −1..1, the shift stays within −5..5.
    const double shift = R(2 * mood.energy + 3 * mood.valence);
    return {60 + shift, 81 + shift};
}

double melodyLegato(double e)
{
    // The factor is 0.90 at e = 0, 0.58 at e = 1 and 0.96 at e = −1.
    return 0.90 - 0.32 * jsMax(0, e) + 0.06 * jsMax(0, -e);
}

double barInterval(const Analysis& analysis, int from, int to)
{
    const double d = jsRem(analysis.bars.at(static_cast<std::size_t>(to)).front().root -
                               analysis.bars.at(static_cast<std::size_t>(from)).front().root + 12,
                           12);
    // This is the difference of the bars' first roots folded into −5..6. From root 0 to root 9
    // gives 9, which becomes −3.
    return d > 6 ? d - 12 : d;
}

std::vector<GLine> devMelody(const Analysis& analysis, const Mood& mood, const Proj& proj,
                             const std::vector<GLine>* source, GenRng& rng,
                             const std::string& technique, double target)
{
    const double e = mood.energy;
    Melody m{analysis, mood, proj, rng, technique, variationScale(analysis), melodyRange(mood),
             melodyLegato(e), 0.72 + 0.12 * e, std::nullopt, 0, std::nullopt};
    const bool develop = source != nullptr;
    bool sourceHasNotes = false;
    if (develop)
        for (const auto& l : *source)
            sourceHasNotes = sourceHasNotes || !l.empty();
    std::vector<GLine> out;
    for (int b = 0; b < proj.nBars; ++b) {
        const auto bi = static_cast<std::size_t>(b);
        const GLine* src = develop && bi < source->size() ? &(*source)[bi] : nullptr;
        GLine line;
        if (src && !src->empty()) {
            if (!m.first) {
                m.first = *src;
                m.firstBar = b;
            }
            // One draw against target keeps the idea's bar as it is, so variations with a low
            // index keep more of the idea.
            if (rng() < target) {
                line = *src;
            } else if (technique == "answer" && m.prev) {
                line = m.answer(*m.prev, b);
            } else if (technique == "sequence" && b != m.firstBar) {
                line = m.shifted(m.below(*m.first, m.len(b)), barInterval(analysis, m.firstBar, b));
            } else {
                line = *src;
                if (technique == "vary" || technique == "fill" || technique == "answer" || technique == "sequence")
                    m.vary(line);
                if (technique == "ornament" || (technique == "vary" && e > 0.2))
                    m.ornament(line);
                if (technique == "simplify" || e < -0.45)
                    m.simplify(line);
            }
        } else if (develop) {
            if (!m.first)
                line = sourceHasNotes ? GLine{} : m.motifBar(b);
            else
                line = m.continuation(b, sourceHasNotes);
        } else {
            line = m.first ? m.continuation(b, false) : m.motifBar(b);
        }
        out.push_back(m.finish(line, b));
    }
    return out;
}

} // namespace tv8::app::gen
