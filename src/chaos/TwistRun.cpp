// TWIST IT's plain functions: note conversions, options, corpus, ratchets and the run inside
// a pattern's play window.
#include "chaos/TwistRun.h"

#include <cmath>
#include <utility>

#include "chaos/Analysis.h"
#include "model/Json.h"
#include "model/LensUndo.h"
#include "model/ScriptNumber.h"

namespace tv8::chaos {

namespace {

// The shared copy rule: a ratchet of 1 or less becomes 0 and both flags are lowered, so no copy
// carries flag state.
model::Note cleaned(const model::Note& n)
{
    return model::Note{n.s, n.l, n.p, n.v, n.r > 1 ? n.r : 0, false, false};
}

} // namespace

// ------ Note conversions

std::vector<model::Note> notesVal(const std::vector<std::shared_ptr<model::Note>>& list)
{
    return seq::xfCloneNotes(list);
}

// Each value becomes a freshly made shared note, so the returned list shares no note with any
// other list.
std::vector<std::shared_ptr<model::Note>> toPtrs(const std::vector<model::Note>& values)
{
    std::vector<std::shared_ptr<model::Note>> out;
    out.reserve(values.size());
    for (const auto& n : values)
        out.push_back(std::make_shared<model::Note>(cleaned(n)));
    return out;
}

std::vector<model::Note> cleanNotes(const std::vector<model::Note>& values)
{
    std::vector<model::Note> out;
    out.reserve(values.size());
    for (const auto& n : values)
        out.push_back(cleaned(n));
    return out;
}

bool chSame(const std::vector<model::Note>& a, const std::vector<model::Note>& b)
{
    // Unequal sizes answer at once, without building either key.
    if (a.size() != b.size())
        return false;
    model::XfSnap x;
    model::XfSnap y;
    x.notes = a;
    y.notes = b;
    return seq::xfKey(x) == seq::xfKey(y);
}

std::vector<chaos::ChNote> chNotesOf(const std::vector<std::shared_ptr<model::Note>>& list)
{
    std::vector<chaos::ChNote> out;
    out.reserve(list.size());
    // Null entries are skipped, and the ratchet and flags do not travel into ChNote.
    for (const auto& n : list)
        if (n)
            out.push_back(chaos::ChNote{n->s, n->l, n->p, n->v});
    return out;
}

// ------ The play window

double PlayWindow::pos(double x) const
{
    // The +16 and the second remainder keep the result in 0..16 when x lies before c: with c 4,
    // onset 1 gives -3, then 13.
    return model::jsRem(model::jsRem(x - c, 16) + 16, 16);
}

double PlayWindow::back(double w) const
{
    // The inverse of pos: with c 4, window position 13 gives 17, then 1.
    return model::jsRem(w + c, 16);
}

PlayWindow playWindowOf(const model::Pattern& pattern)
{
    PlayWindow w;
    // Start counts steps from 1, so a start of 5 gives a first step of 4.
    w.c = pattern.start == 0 || std::isnan(pattern.start) ? 0 : pattern.start - 1;
    w.n = pattern.length == 0 || std::isnan(pattern.length) ? 16 : pattern.length;
    return w;
}

std::vector<chaos::ChNote> chWindowNotes(const std::vector<model::Note>& notes, const model::Pattern& pattern)
{
    const PlayWindow w = playWindowOf(pattern);
    std::vector<chaos::ChNote> out;
    for (const auto& n : notes)
        if (w.inside(n.s))
            out.push_back(chaos::ChNote{w.pos(n.s), n.l, n.p, n.v});
    return out;
}

std::vector<std::vector<double>> chCorpusOf(const model::PatternRow& patterns)
{
    std::vector<std::vector<double>> corpus;
    for (const auto& p : patterns) {
        if (!p)
            continue;
        // Null patterns are skipped, and a pattern whose analysis finds no interval adds no line.
        const chaos::Analysis a = chaos::chAnalyze(chWindowNotes(notesVal(p->part.notes), *p), playWindowOf(*p).n);
        if (!a.intervals.empty())
            corpus.push_back(a.intervals);
    }
    return corpus;
}

void chRideRatchets(std::vector<model::Note>& notes, const std::vector<model::Note>& ref)
{
    // If either list is empty, the notes are left untouched.
    if (notes.empty() || ref.empty())
        return;
    for (auto& q : notes) {
        const model::Note* chosen = nullptr;
        for (const auto& m : ref)
            if (m.s == q.s) {
                chosen = &m;
                break;
            }
        // When no onset is equal, the reference note whose span holds q's onset strictly after its
        // start is chosen: a note at 4 of length 2 covers onset 5 but not 6.
        if (!chosen)
            for (const auto& m : ref)
                if (m.s < q.s && q.s < m.s + m.l) {
                    chosen = &m;
                    break;
                }
        if (!chosen) {
            // Strictly nearer only, so the first of equally near notes stays chosen.
            double best = 0;
            for (const auto& m : ref) {
                const double d = std::abs(m.s - q.s);
                if (!chosen || d < best) {
                    chosen = &m;
                    best = d;
                }
            }
        }
        // A reference ratchet of 1 or less leaves q's own ratchet as it was.
        if (chosen->r > 1)
            q.r = chosen->r;
    }
}

// ------ Options and the windowed run

chaos::Options chOptionsOf(const model::ChaosSet& set, double seed, std::vector<std::vector<double>> corpus,
                           std::optional<chaos::Context> context)
{
    chaos::Options o;
    o.groups = set.groups;
    for (std::size_t g = 0; g < 3; ++g)
        o.algo[model::kChGroups[g]] = set.algo[g];
    // Amount is stored as a percentage, so 50 gives 0.5.
    o.amount = set.amount / 100;
    o.keep.pitch = set.keep[0];
    o.keep.contour = set.keep[1];
    o.keep.range = set.keep[2];
    o.keep.ends = set.keep[3];
    o.seed = seed;
    o.corpus = std::move(corpus);
    if (context) {
        // The role is taken before the listen-off clearing below, so the options keep it even
        // then.
        o.role = context->role;
        if (!set.listen) {
            context->tones.clear();
            context->kicks.clear();
            context->role.clear();
            // A key from the KEY stays; a key guessed with the other slots gives way to the
            // pattern's own.
            if (context->keyGuessed)
                context->keyPcs = context->ownPcs;
        }
        // The context is attached only when tones, a key or kicks remain.
        if (!context->tones.empty() || !context->keyPcs.empty() || !context->kicks.empty())
            o.context = std::move(context);
    }
    return o;
}

ChRun chRunWindowed(const std::vector<model::Note>& notes, const model::Pattern& pattern, chaos::Options options)
{
    const PlayWindow w = playWindowOf(pattern);
    std::vector<model::Note> aside;
    std::vector<chaos::ChNote> inside;
    for (const auto& n : notes) {
        if (w.inside(n.s))
            inside.push_back(chaos::ChNote{w.pos(n.s), n.l, n.p, n.v});
        else
            aside.push_back(n);
    }
    if (options.context) {
        std::vector<chaos::Context::Tone> tones;
        for (auto t : options.context->tones)
            if (w.inside(t.s)) {
                t.s = w.pos(t.s);
                tones.push_back(t);
            }
        options.context->tones = std::move(tones);
        std::vector<double> kicks;
        for (const double k : options.context->kicks)
            if (w.inside(k))
                kicks.push_back(w.pos(k));
        options.context->kicks = std::move(kicks);
    }
    ChRun run;
    run.result = chaos::chaosLive(inside, w.n, options);
    if (!run.result.hasNotes) {
        run.notes = notes;
        return run;
    }
    run.notes.reserve(run.result.notes.size() + aside.size());
    for (const auto& n : run.result.notes)
        run.notes.push_back(model::Note{w.back(n.s), n.l, n.p, n.v, 0, false, false});
    for (const auto& n : aside)
        run.notes.push_back(n);
    return run;
}

std::string cutWord(double n)
{
    static const char* const kWords[] = {"zero", "one", "two", "three", "four",
                                         "five", "six", "seven", "eight", "nine"};
    // Only the whole numbers 0..9 take a word; 2.5 or 10 go through jsNumber.
    if (n >= 0 && n <= 9 && std::floor(n) == n)
        return kWords[static_cast<int>(n)];
    return json::jsNumber(n);
}

// A whole number 1..9999 that differs from `current`; drawn until it does, within a bound so
// that a source stuck on one value cannot hang the hub.
double twistNewSeed(const std::function<double()>& random, double current)
{
    double seed = current;
    // Because seed starts equal to current, at least one draw is made; the loop stops at the first
    // value that differs.
    for (int i = 0; i < 10000 && seed == current; ++i)
        seed = std::floor(random() * 9999) + 1;
    // After 10000 equal draws, a current of 1 gives 2 and any other current gives 1.
    if (seed == current)
        seed = current == 1 ? 2 : 1;
    return seed;
}

} // namespace tv8::chaos
