// The variation frame: draw source, mood, flip, technique choice, the slot patterns, and
// the small functions the part builders share.
#include "app/genmath/GenFrame.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "model/NotePitch.h"
#include "app/genmath/GenDrums.h"
#include "chaos/ChNote.h"
#include "chaos/ChRand.h"
#include "model/ScriptNumber.h"

namespace tv8::app::gen {

using model::jsMax;
using model::jsMin;
using model::jsRem;

// These are the technique lists the builders pick from. BASS_NEW or BASS_DEV, and MEL_NEW or
// MEL_DEV, are chosen by whether the idea has that part. Chords take all six CH_RHY entries with
// an idea and the first five without one, and pads likewise drop "seed" from PAD_REC, since "seed"
// reuses the idea's rhythm.
const std::vector<std::string> BASS_NEW = {"kick", "rootFifth", "octave", "sync", "walk", "sustain"};
const std::vector<std::string> BASS_DEV = {"fit", "kick", "octave", "approach", "pulse", "thin"};
const std::vector<std::string> CH_RHY = {"sustain", "stabs", "offbeat", "pulse", "arp", "seed"};
const std::vector<std::string> PAD_REC = {"sustain", "swell", "arp", "open", "seed"};
const std::vector<std::string> MEL_NEW = {"AABA", "answer", "develop", "sequence"};
const std::vector<std::string> MEL_DEV = {"vary", "answer", "sequence", "ornament", "simplify", "fill"};
const std::vector<std::string> DR_NEW = {"backbeat", "four", "half", "broken", "bass"};
const std::vector<std::string> DR_DEV = {"hats", "ghost", "fill", "open", "keep"};
const std::vector<std::string> PC_NEW = {"clap", "rim", "ride", "toms", "crash"};

double R(double x)
{
    return model::jsRound(x);
}

double round3(double x)
{
    return model::jsRound(1000 * x) / 1000;
}

// Take t = 4.005: it rounds to 4, lies within 0.01 of it, and 4 is a multiple of 4, so it is on a
// beat. t = 2 is not, and neither is t = 8.02, which misses the 0.01 window.
bool onBeat(double t)
{
    const double r = R(t);
    return std::fabs(t - r) < 0.01 && jsRem(r, 4) == 0;
}

double noteVel(double base, double t)
{
    // With a base of 0.72, a note at step 0 gets 0.82 and one at step 1 gets 0.72. A base of 0.95
    // on a beat gives 1.05, which is clamped to 1.0.
    return jsMax(0.25, jsMin(1.0, round3(base + (onBeat(t) ? 0.1 : 0))));
}

const Seg& chordAt(const std::vector<Seg>& segs, double t)
{
    // Segments are read in stored order, and a t at or past every end falls to the last one, so
    // the vector must never be empty.
    assert(!segs.empty());
    for (const auto& s : segs)
        if (s.end > t)
            return s;
    return segs.back();
}

GLine lenTo(GLine line, double end, double factor)
{
    // Starts read from files may be NaN, which no order can place: such notes go last,
    // in their order, so the sort stays well defined.
    std::stable_partition(line.begin(), line.end(), [](const GNote& n) { return !std::isnan(n.start); });
    const auto firstNaN = std::find_if(line.begin(), line.end(), [](const GNote& n) { return std::isnan(n.start); });
    // With notes at 0 and 4, end 8 and factor 0.9, each gets (4 − 0)·0.9 = 3.6 steps. Two notes on
    // the same start keep their lengths, because next is not later. The last numbered note before
    // the NaN ones compares against NaN and also keeps its length.
    std::stable_sort(line.begin(), firstNaN, [](const GNote& a, const GNote& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < line.size(); ++i) {
        GNote& n = line[i];
        const double next = i + 1 < line.size() ? line[i + 1].start : end;
        // A zero or NaN length puts no ceiling on the cut, only the next onset does. The 0.5 floor
        // can make a note overlap an onset closer than half a step.
        const double cap = n.length == 0 || std::isnan(n.length) ? 99 : n.length;
        if (next > n.start)
            n.length = round3(jsMax(0.5, jsMin(cap, (next - n.start) * factor)));
    }
    return line;
}

std::string gLabel(const std::string& category)
{
    if (category == "bass")
        return "Bass";
    if (category == "chords")
        return "Chords";
    if (category == "melody")
        return "Melody";
    if (category == "pad")
        return "Pad";
    if (category == "perc")
        return "Perc";
    return "Drums";
}

std::string gWord(const std::string& category, const std::string& technique)
{
    static const std::map<std::string, std::string> words = {
        {"kick", "on the kick"}, {"rootFifth", "root\u2013fifth"}, {"octave", "octaves"},
        {"sync", "syncopated"}, {"walk", "walking"}, {"fit", "yours, fitted to the chords"},
        {"approach", "approach notes"}, {"pulse", "8th pulse"}, {"thin", "thinned"},
        {"AABA", "A A B A"}, {"answer", "call & answer"}, {"develop", "grows bar by bar"},
        {"sequence", "motif in sequence"}, {"vary", "varied"}, {"ornament", "ornamented"},
        {"simplify", "simplified"}, {"fill", "yours + filled in"}, {"stabs", "stabs on the groove"},
        {"arp", "arpeggio"}, {"seed", "your rhythm, new voicing"}, {"swell", "held + re-swell"},
        {"open", "open voicing"}, {"hats", "busier hats"}, {"ghost", "ghost kicks"},
        {"keep", "yours, lightly moved"}, {"backbeat", "backbeat"}, {"four", "four on the floor"},
        {"half", "half-time"}, {"broken", "broken beat"}, {"bass", "kick follows the bass"},
        {"clap", "claps"}, {"rim", "rim ghosts"}, {"ride", "ride"}, {"toms", "tom fill"},
        {"crash", "crash + claps"}, {"offbeat", "offbeat"}};
    // The category overrides come before the shared table because "sustain" and "open" read
    // differently per category. A technique missing from the table, such as bass "sustain", is
    // returned as it stands.
    if ((category == "pad" || category == "chords") && technique == "sustain")
        return "held";
    if (category == "drums" && technique == "open")
        return "open hats";
    const auto it = words.find(technique);
    return it != words.end() ? it->second : technique;
}

int dk(const char* laneKey)
{
    return model::drumKeyIndex(laneKey);
}

double snapTo(double pitch, const std::vector<double>& pitchClasses)
{
    if (pitchClasses.empty())
        return pitch;
    // The offsets are tried nearest first and downward before upward, so a pitch midway between
    // two allowed classes goes down. For example, 61 against {0, 4, 7} tries 61, then 60, whose
    // class is 0, and returns 60. If no tried pitch matches, the pitch comes back unchanged.
    static constexpr double kOffsets[] = {0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5, -6, 6};
    for (double d : kOffsets) {
        const double c = pitch + d;
        const double pc = chaos::pitchClass(c);
        for (double want : pitchClasses)
            if (pc == want)
                return c;
    }
    return pitch;
}

GLine fitLine(const Analysis& analysis, int bar, const GLine& line, double lo, double hi)
{
    std::vector<double> scale;
    // The scale uses modeMinor, the mode after any flip in genVariation, not the idea's own mode.
    const auto& degrees = analysis.modeMinor ? MIN : MAJ;
    for (int d : degrees)
        scale.push_back(jsRem(analysis.key + d, 12));
    const auto& segs = analysis.bars.at(static_cast<std::size_t>(bar));
    GLine out;
    out.reserve(line.size());
    for (const GNote& n : line) {
        const Seg& chord = chordAt(segs, n.start);
        // Notes on a beat snap to a chord tone of the chord sounding at their start, and the
        // others snap to the scale. Folding then brings them into lo..hi: with 60..81, a 45 goes
        // up to 57 and then to 69.
        double pitch = onBeat(n.start) ? snapTo(n.pitch, chordPcs(chord)) : snapTo(n.pitch, scale);
        // Pitches come from files: only a finite pitch of sane size folds, so that the
        // loops end (±Infinity never would, and beyond 2^53 adding 12 changes nothing).
        if (std::isfinite(pitch) && std::fabs(pitch) <= 1e6) {
            while (pitch < lo)
                pitch += 12;
            while (pitch > hi)
                pitch -= 12;
        }
        out.push_back({n.start, n.length, pitch, n.velocity});
    }
    return out;
}

std::shared_ptr<model::Pattern> developedPattern(const model::Pattern& own, int b, double len,
                                                 const GLine& notes)
{
    auto p = model::makeDefaultSequence(b);
    // The same as taking a melodicClone of own first (assignMelodic keeps none of what the
    // clone changes), without a second copy of the pattern per candidate.
    model::assignMelodic(*p, own);
    p->xf.reset();
    p->chaos.reset();
    p->tv8Filled = false;
    p->start = 1;
    p->direction = 3;
    p->length = len;
    // A NaN offset reads as 0. The builders' pitches are sounding pitches, so the part's offset is
    // taken off before storing.
    const double off = std::isnan(p->part.noteOffset) ? 0 : p->part.noteOffset;
    std::vector<std::shared_ptr<model::Note>> out;
    out.reserve(notes.size());
    for (const GNote& n : notes) {
        model::Note m;
        m.s = round3(n.start);
        // The builders keep idea notes as the idea gave them, and an idea can come from a
        // file: a note that starts outside the pattern (or at no time) would never play, and
        // a pitch that is not a number sounds nothing, so neither is written.
        if (!(m.s >= 0 && m.s < len) || std::isnan(n.pitch))
            continue;
        m.l = round3(jsMax(0.25, n.length));
        // A NaN length becomes 0.25. An infinite one runs to the end: with len 16 and s 14.5 it
        // becomes 1.5, and never less than 0.25.
        if (std::isnan(m.l))
            m.l = 0.25;
        else if (std::isinf(m.l))
            m.l = jsMax(0.25, round3(len - m.s)); // held to the pattern's end
        // The pitch is rounded and clamped to 12..108 before the offset comes off, so 120.4 is
        // stored as 108 − off.
        m.p = jsMax(12, jsMin(108, R(n.pitch))) - off;
        // An idea note keeps the velocity the idea gave it, a soft one too: playing and the
        // MIDI export send anything below the softest MIDI velocity as that one.
        m.v = std::isnan(n.velocity) ? 1 : n.velocity;
        out.push_back(std::make_shared<model::Note>(m));
    }
    p->part.notes = std::move(out);
    p->part.usesNotes = true;
    // A developed pattern that its scale would bend plays without one.
    for (const auto& m : p->part.notes)
        if (!(model::tv8ScaleQ(m->p, p->part.scale) == m->p)) {
            p->part.scale = 0;
            break;
        }
    return p;
}

namespace {

bool isTicked(const std::map<std::string, bool>& ticked, const std::string& c)
{
    const auto it = ticked.find(c);
    return it != ticked.end() && it->second;
}

double clamp1(double x)
{
    return jsMax(-1, jsMin(1, x));
}

} // namespace

std::shared_ptr<GenVariation> genVariation(const Proj& proj, const Analysis& analysis,
                                           const std::map<std::string, bool>& ticked,
                                           double valence, double energy, int i, double seed)
{
    // Every draw of this variation comes from this one source, in call order: the mood jitter, one
    // technique draw per written slot, then each builder's own draws, then the drums. Reordering
    // any of these calls changes every later result.
    GenRng rng = chaos::chRand(chaos::chSeedOf(seed, i, 28177));
    // The jitter is at most ±0.15 before the clamp. For example, valence 0.95 with a draw of 0.9
    // gives 1.07, which is clamped to 1.
    const double v = clamp1(valence + (rng() - 0.5) * 0.3);
    const double e = clamp1(energy + (rng() - 0.5) * 0.3);
    const Mood mood{v, e};
    // The .at() call throws for any i outside 0..7.
    const double target = T.at(static_cast<std::size_t>(i));

    Analysis work = analysis;
    work.modeMinor = work.minor;
    work.flipped = false;

    bool keptMelodic = false;
    for (const auto& c : CATS4)
        if (proj.cats.at(c).has && !isTicked(ticked, c))
            keptMelodic = true;
    // The mode flips only when no idea part is left unticked, so a kept part never plays over
    // swapped chord qualities. Valence below −0.45 turns a major idea minor, and valence above
    // 0.45 turns a minor idea major. Only "maj" and "min" segments swap, and other qualities stay
    // as they are.
    if (!keptMelodic) {
        if (v < -0.45 && !work.minor)
            work.modeMinor = true;
        else if (v > 0.45 && work.minor)
            work.modeMinor = false;
        if (work.modeMinor != work.minor) {
            work.flipped = true;
            for (auto& bar : work.bars)
                for (auto& s : bar)
                    if (s.quality == "maj")
                        s.quality = "min";
                    else if (s.quality == "min")
                        s.quality = "maj";
        }
    }

    auto out = std::make_shared<GenVariation>();
    std::map<int, std::vector<GLine>> outBySlot;
    const auto nb = static_cast<std::size_t>(proj.nBars);
    for (std::size_t ci = 0; ci < CATS4.size(); ++ci) {
        const std::string& c = CATS4[ci];
        const GCat& gc = proj.cats.at(c);
        if (!isTicked(ticked, c))
            continue;
        // A category writes to every slot of its role that has notes, else to its single assigned
        // slot. With neither, write is empty and the category adds nothing.
        std::vector<int> write = gc.slots;
        if (write.empty() && gc.slot >= 0)
            write.push_back(gc.slot);
        for (int s : write) {
            std::vector<GLine> source;
            if (gc.has) {
                const auto& notes = proj.slots.at(static_cast<std::size_t>(s)).notes;
                // Only the first nBars bars of the slot's notes are handed to the builder.
                source.assign(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(nb));
            }
            const std::vector<GLine>* src = gc.has ? &source : nullptr;
            std::vector<std::string> offered;
            if (c == "bass")
                offered = gc.has ? BASS_DEV : BASS_NEW;
            else if (c == "melody")
                offered = gc.has ? MEL_DEV : MEL_NEW;
            else if (c == "chords")
                offered.assign(CH_RHY.begin(), CH_RHY.begin() + (gc.has ? 6 : 5));
            else
                offered.assign(PAD_REC.begin(), PAD_REC.begin() + (gc.has ? 5 : 4));
            const double r = rng();
            const auto n = static_cast<double>(offered.size());
            // floor(2r) is 0 or 1, so pick is (0 or 1) + i + ci taken mod n. For bass without an
            // idea (6 options), i = 3, ci = 0 and r = 0.7 give (1 + 3 + 0) mod 6 = 4, which is
            // "walk".
            const auto pick = static_cast<std::size_t>(
                std::fmod(std::floor(2 * r) + i + static_cast<double>(ci), n));
            const std::string& technique = offered[pick];
            std::vector<GLine> built;
            if (c == "bass")
                built = devBass(work, mood, proj, src, rng, technique, target);
            else if (c == "chords")
                built = devChords(work, mood, proj, src, rng, technique, target, false);
            else if (c == "pad")
                built = devChords(work, mood, proj, src, rng, technique, target, true);
            else
                built = devMelody(work, mood, proj, src, rng, technique, target);
            // A later category writing the same slot replaces the earlier notes. Only the first
            // slot a category writes adds its word.
            outBySlot[s] = std::move(built);
            if (s == write.front())
                out->words.push_back(gLabel(c) + ": " + gWord(c, technique));
        }
    }

    for (const GSlot& g : proj.slots) {
        auto& song = out->songs.at(static_cast<std::size_t>(g.index));
        const auto found = outBySlot.find(g.index);
        for (int b = 0; b < 16; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            // Bars past nBars are default sequences. Unwritten slots take melodic clones that
            // chain on to the next pattern, and written slots are rebuilt from the builder's line
            // for that bar. .at(bi) throws if a builder returns fewer than nBars lines.
            if (b >= proj.nBars) {
                song.push_back(model::makeDefaultSequence(b));
                continue;
            }
            // A Proj made without its slots' patterns stands on defaults.
            std::shared_ptr<const model::Pattern> own =
                bi < g.patterns.size() && g.patterns[bi] ? g.patterns[bi] : model::makeDefaultSequence(b);
            if (found == outBySlot.end()) {
                auto p = model::melodicClone(*own);
                p->next = b + 1;
                song.push_back(p);
            } else {
                song.push_back(developedPattern(*own, b, proj.len[bi], found->second.at(bi)));
            }
        }
    }

    // The drums are built after the melodic parts, so their draws follow those parts' draws. Their
    // start and length come from slot 0's finished patterns.
    const DrumGrids grids = buildDrums(proj, work, ticked, e, target, i, rng, out->words);
    out->drums = drumPatterns(proj, grids, out->songs[0]);

    out->bars = proj.nBars;
    out->valence = v;
    out->energy = e;
    out->flipped = work.flipped;
    out->minor = work.modeMinor;
    out->target = target;
    return out;
}

} // namespace tv8::app::gen
