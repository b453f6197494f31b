// The 21 TWIST IT presets: each pick tries its recipes up to four times, may cut every note
// into pieces, and keeps its result at once as one lens undo step.
// Every function here runs with the hub's lock held.
#include "app/twist/Twist.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/sets/Sets.h"
#include "chaos/TwistRun.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The cap on notes after a cut; the cut count is lowered until the result fits.
constexpr int kMaxNotes = 64;
// Runs per pick; the last one sets every group the preset turns on to "auto".
constexpr int kAttempts = 4;

double round3(double x)
{
    // Rounds to three decimals, for example 0.28333 becomes 283.33, then 283, then 0.283.
    return model::jsRound(x * 1000) / 1000;
}

// A constexpr form of ChPreset; chPresets copies each row over, leaving the algo of a null group
// empty.
struct Row {
    const char* name;
    const char* desc;
    const char* algo[3]; // null: the group stays off
    double amount;
    bool keep[4];        // PITCH, CONTOUR, RANGE, ENDS
    double div;
    double ratchet;
};

// The table's order is the preset index that chaosPreset takes. A div or ratchet above 1 cuts the
// notes, and the two multiply.
constexpr Row kRows[] = {
    {"Breathe", "Notes come in early and change length. The pitches stay.", {"push", nullptr, "stretch"}, 60, {true, false, false, true}, 0, 0},
    {"Neighbours", "Notes step to their neighbours, lengths change. The ends stay.", {nullptr, "neighbour", "stretch"}, 70, {false, false, false, true}, 0, 0},
    {"Friends Don't Lie", "Rhythm, notes and lengths all move a bit -- you still know it.", {"push", "neighbour", "stretch"}, 60, {false, false, true, true}, 0, 0},
    {"Halfway Happy", "A new colour on a note or two, the rhythm slides. The ends stay.", {"displace", "colour", nullptr}, 85, {false, false, false, true}, 0, 0},
    {"Off the Grid", "The rhythm slides against the beat, lengths change. The pitches stay.", {"displace", nullptr, "stretch"}, 80, {true, false, false, false}, 0, 0},
    {"Lazy Sunday", "An even rhythm, the distances between the notes re-spaced, long and short.", {"even", "respace", "stretch"}, 75, {false, false, false, false}, 0, 0},
    {"Sequence", "The motif comes back as a sequence, pushed ahead of the beat.", {"push", nullptr, "sequence"}, 90, {false, false, false, false}, 0, 0},
    {"Off-beat Motif", "The motif jumps off the beat, the rhythm slides with it.", {"displace", nullptr, "shift"}, 90, {true, false, false, false}, 0, 0},
    {"Riff It", "The motif turns into a riff over an even rhythm.", {"even", nullptr, "fragment"}, 90, {false, false, false, false}, 0, 0},
    {"Stutter", "A riff of the motif, a few notes early, every note cut in two.", {"push", nullptr, "fragment"}, 80, {false, false, false, false}, 2, 0},
    {"New Colour", "A new colour on a note or two, your rhythm values trade places.", {"swap", "colour", nullptr}, 100, {false, false, false, false}, 0, 0},
    {"Wide Leaps", "Big intervals, long and short notes.", {nullptr, "widen", "stretch"}, 100, {false, false, false, false}, 0, 0},
    {"Upside Down", "The whole melody turned upside down.", {nullptr, "mirror", nullptr}, 100, {false, false, false, false}, 0, 0},
    {"Backwards", "The line and its rhythm played backwards.", {"retro", nullptr, "reverse"}, 100, {false, false, false, false}, 0, 0},
    {"Markov Walk", "A new melody from your patterns' intervals, the rhythm rotated.", {"rotate", "markov", nullptr}, 90, {false, false, false, false}, 0, 0},
    {"Swap Shop", "Your rhythm values trade places, lengths change. The pitches stay.", {"swap", nullptr, "stretch"}, 100, {true, false, false, false}, 0, 0},
    {"Spin", "The rhythm rotated round the bar, notes nudged, cut in two.", {"rotate", "neighbour", nullptr}, 100, {false, false, false, false}, 2, 0},
    {"Machine Gun", "An even rhythm, a few notes step to a neighbour, every note fired twice.", {"even", "neighbour", nullptr}, 90, {false, false, false, false}, 0, 2},
    {"Stretch & Swap", "Rhythm values swapped around, notes held long or cut short, a new melody.", {"swap", "markov", "stretch"}, 100, {false, false, false, false}, 0, 0},
    {"Drunk Robot", "Off the beat, a new melody, odd lengths, cut in three.", {"displace", "markov", "stretch"}, 100, {false, false, false, false}, 3, 0},
    {"Total Chaos", "Everything at full strength, every note cut in three and fired twice.", {"auto", "auto", "auto"}, 100, {false, false, false, false}, 3, 2},
};

bool allAuto(const Twist::ChPreset& p)
{
    // True only when all three groups are set to "auto", which no fallback can change.
    return std::all_of(p.algo.begin(), p.algo.end(), [](const auto& a) { return a && *a == "auto"; });
}

// Every note cut into k pieces, the notes at (or whose last piece would reach) the last onset
// kept whole when ENDS is kept.
std::vector<model::Note> cutNotes(const std::vector<model::Note>& notes, const model::Pattern& p, int k, bool ends)
{
    // Positions come from the play window, and last is the greatest onset position among the
    // notes.
    const chaos::PlayWindow w = chaos::playWindowOf(p);
    double last = -1;
    for (const auto& n : notes)
        last = model::jsMax(last, w.pos(n.s));
    std::vector<model::Note> out;
    for (const auto& n : notes) {
        // Example with l = 1 and k = 3: piece is 0.3333, the starts are s, s+0.333 and s+0.667,
        // and the lengths are 0.283, 0.283 and 0.333, so the last piece ends where the note did.
        const double piece = n.l / k;
        const double pos = w.pos(n.s);
        // The 0.000001 tolerance absorbs rounding, so a note at the last onset, or one whose last
        // piece would start there, stays whole.
        if (ends && (pos >= last - 0.000001 || pos + piece * (k - 1) >= last - 0.000001)) {
            out.push_back(n);
            continue;
        }
        for (int j = 0; j < k; ++j) {
            model::Note q = n;
            q.s = round3(n.s + j * piece);
            q.l = round3(j == k - 1 ? piece : piece * 0.85);
            // Each piece drops ratchet, the rec flag and its fresh mark.
            q.r = 0;
            q.rec = false;
            q._fresh = false;
            out.push_back(q);
        }
    }
    return out;
}

} // namespace

const std::vector<Twist::ChPreset>& Twist::chPresets()
{
    // Built once, on the first call, from kRows.
    static const std::vector<ChPreset> list = [] {
        std::vector<ChPreset> out;
        for (const Row& r : kRows) {
            ChPreset p;
            p.name = r.name;
            p.desc = r.desc;
            for (std::size_t g = 0; g < 3; ++g)
                if (r.algo[g])
                    p.algo[g] = r.algo[g];
            p.amount = r.amount;
            for (std::size_t k = 0; k < 4; ++k)
                p.keep[k] = r.keep[k];
            p.div = r.div;
            p.ratchet = r.ratchet;
            out.push_back(std::move(p));
        }
        return out;
    }();
    return list;
}

void Twist::chaosPreset(int n)
{
    const std::vector<ChPreset>& presets = chPresets();
    if (n < 0 || n >= static_cast<int>(presets.size()))
        return;
    const ChPreset& preset = presets[static_cast<std::size_t>(n)];
    // The panel is unfolded first, which also shows CAPTURED; if it is already open but the view
    // is not read-only, CAPTURED is shown directly.
    if (!panelOpen) {
        doItToggle();
    } else if (!hub.readOnlyView()) {
        chaosOpen();
        hub.doItHeard();
    }
    if (!hub.readOnlyView())
        return;
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    if (!sets.tv8Filled(p.get()))
        return;
    // A pending result is kept first, so the preset starts from it and it is not lost.
    if (p->chaos && p->chaos->live)
        chaosKeepClick();

    std::string message;
    // The user's KEEP flags are saved; each run ORs the preset's flags into them, and they are put
    // back at the end once nothing is pending.
    const std::array<bool, 4> savedKeep = p->chaos ? p->chaos->set.keep : std::array<bool, 4>{};
    const std::vector<model::Note> start = chaos::notesVal(p->part.notes);
    std::string lastDesc;
    bool fourthRan = false;
    for (int a = 0; a < kAttempts; ++a) {
        // Attempts stop as soon as a run leaves a live result.
        if (p->chaos && p->chaos->live)
            break;
        fourthRan = a == kAttempts - 1;
        chChange([&](model::ChaosState& s) {
            s.seed = chaos::twistNewSeed(hub.random, s.seed);
            for (std::size_t g = 0; g < 3; ++g) {
                s.set.groups[g] = preset.algo[g].has_value();
                s.set.algo[g] = preset.algo[g] && a < kAttempts - 1 ? *preset.algo[g] : "auto";
            }
            s.set.amount = preset.amount;
            for (std::size_t k = 0; k < 4; ++k)
                s.set.keep[k] = preset.keep[k] || savedKeep[k];
        });
        // Records the result's description for the fallback message.
        lastDesc = p->chaos && p->chaos->res ? p->chaos->res->desc : std::string();
    }
    // A non-empty sentence here means the last run failed.
    const std::string status = sentence;
    const bool cuts = preset.div > 1 || preset.ratchet > 1;
    // This message is written only when all four attempts ran without error; a live result then
    // came from the "auto" fallback.
    if (fourthRan && status.empty() && !allAuto(preset)) {
        if (p->chaos && p->chaos->live)
            message = preset.name + ": its own moves had nothing to do here -- CHAOS's own move instead: " + lastDesc;
        else
            message = preset.name + " has nothing to do here." + (cuts ? " Only the notes are cut." : " Try another preset.");
    }

    if (cuts) {
        // Each factor is truncated and counts as at least 1. For example, Total Chaos gives 3 × 2
        // = 6.
        const int m = static_cast<int>(std::max(std::trunc(preset.div), 1.0) * std::max(std::trunc(preset.ratchet), 1.0));
        const int c = static_cast<int>(p->part.notes.size());
        int k = m;
        // Example: with m = 6 and 12 notes, 72 is over 64, so k becomes 5 (60 notes). With 40
        // notes and m = 2, k falls to 1, so nothing is cut.
        while (k >= 2 && k * c > kMaxNotes)
            --k;
        if (k < 2) {
            message = preset.name + ": too many notes to cut them (a pattern holds 64).";
        } else {
            if (k < m)
                message = preset.name + ": every note cut in " + chaos::cutWord(k) + ", not " + chaos::cutWord(m) +
                          " -- a pattern holds 64 notes.";
            model::ChaosState& s = chState(*p);
            std::vector<model::Note> notes =
                cutNotes(chaos::notesVal(p->part.notes), *p, k, preset.keep[3] || savedKeep[3]);
            tv8NoOverlap(notes);
            p->part.notes = chaos::toPtrs(notes);
            p->part.usesNotes = true;
            // The cut is written directly rather than through chApply. out is updated so chAdopt
            // treats the cut as TWIST IT's own, and it is live whenever it differs from committed.
            s.out = chaos::notesVal(p->part.notes);
            s.live = !chaos::chSame(*s.out, s.committed);
        }
    }
    // Whatever is live, whether from the run or the cut, is kept at once as a lens undo step.
    if (p->chaos && p->chaos->live)
        chaosKeepClick();
    // When the runs ended in an error and no other message was set, but the cut still changed the
    // notes, this explains that only the cut took effect.
    if (message.empty() && !status.empty() && cuts && !chaos::chSame(chaos::notesVal(p->part.notes), start))
        message = preset.name + ": too few notes for its moves (TWIST IT needs at least 3) -- only the notes are cut.";
    if (!message.empty())
        sentence = message;
    if (p->chaos && !p->chaos->live)
        p->chaos->set.keep = savedKeep;
    // Recorded only once a filled pattern in a read-only view was reached.
    lastPresetIndex = n;
    hub.renderAll();
}

} // namespace tv8::app
