// MAGIC CAULDRON: the sixteen ingredients, cooking a mix from the shown pattern's committed
// notes, the report, and the panel's commands (add, take, STIR, EMPTY, KEEP, UNDO). The dish
// is written as a pending TWIST IT result, so every brew starts again from `committed`.
// Every function here runs with the hub's lock held.
#include "app/cauldron/Cauldron.h"

#include <cmath>
#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/Analysis.h"
#include "chaos/CauldronSteps.h"
#include "chaos/ChRand.h"
#include "chaos/Identity.h"
#include "chaos/Live.h"
#include "chaos/TwistRun.h"

namespace tv8::app {

namespace {

// The pot holds at most this many ingredients; both cauldronAdd and setPot stop at it.
constexpr std::size_t kPotSize = 5;

using Ing = Cauldron::Ingredient;
using Step = Cauldron::Ingredient::Step;

// No KEEP flag set; kEnds sets only the fourth, the one the Ingredient header names "ends".
constexpr std::array<bool, 4> kNoKeep{};
constexpr std::array<bool, 4> kEnds{false, false, false, true};

// Builds one table row; the steps array is moved in and the keep flags copied.
Ing ingredient(const char* name, const char* description, std::array<Step, 3> steps, std::array<bool, 4> keep)
{
    return Ing{name, description, std::move(steps), keep};
}

// The ingredient's letter in the dish description: index 0 gives "A", index 15 gives "P".
std::string letterOf(int index)
{
    return std::string(1, static_cast<char>('A' + index));
}

// One name alone; otherwise ", " between them and " and " before the last.
std::string joined(const std::vector<std::string>& names)
{
    // Example: {"the cut", "the echo", "the octave up"} gives "the cut, the echo and the octave
    // up"; at i = 1, i + 1 != 3 picks ", ", and at i = 2, i + 1 == 3 picks " and ".
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// The notes inside the play window, onsets as loop positions.
std::vector<chaos::ChNote> windowed(const std::vector<model::Note>& notes, const chaos::PlayWindow& w)
{
    // A note stays only when its start, mapped to a loop position, falls before the window's
    // length n; the kept note carries that position instead of its raw start.
    std::vector<chaos::ChNote> out;
    for (const auto& n : notes)
        if (w.pos(n.s) < w.n)
            out.push_back(chaos::ChNote{w.pos(n.s), n.l, n.p, n.v});
    return out;
}

} // namespace

// Holds references only, so the hub, the sets and TWIST IT must outlive the cauldron.
Cauldron::Cauldron(Hub& hub_, Sets& sets_, Twist& twist_)
    : hub(hub_), sets(sets_), twist(twist_) {}

// ------ The ingredients

const std::vector<Cauldron::Ingredient>& Cauldron::cauldronIngredients()
{
    // Built once, on the first call. The pot stores indices into this table, so its order fixes
    // both the letters and what a stored index means; a step with no id is skipped.
    static const std::vector<Ingredient> table = {
        ingredient("Honey", "Notes held longer and shorter, a few step to a neighbour. The ends stay.",
                   {Step{"t:stretch", 70}, Step{"m:neighbour", 50}, Step{}}, kEnds),
        ingredient("Chili", "Every note cut in two, and some come early.",
                   {Step{"cut", 2}, Step{"r:push", 60}, Step{}}, kNoKeep),
        ingredient("Moonwater", "The line and its rhythm played backwards, the melody turned upside down.",
                   {Step{"r:retro", 100}, Step{"t:reverse", 100}, Step{"m:mirror", 100}}, kNoKeep),
        ingredient("Pepper", "Some notes jump an octave up while the rhythm slides.",
                   {Step{"lift", 40}, Step{"r:displace", 50}, Step{}}, kNoKeep),
        ingredient("Smoke", "Other colours in the notes, the lengths change.",
                   {Step{"m:colour", 80}, Step{"t:stretch", 60}, Step{}}, kEnds),
        ingredient("Thunder", "Every note answered by a softer echo, the rhythm evened out.",
                   {Step{"echo", 0}, Step{"r:even", 80}, Step{}}, kNoKeep),
        ingredient("Dew", "The intervals open up and a few notes come early.",
                   {Step{"m:widen", 70}, Step{"r:push", 40}, Step{}}, kEnds),
        ingredient("Ember", "The rhythm turns round the bar and some notes jump up.",
                   {Step{"r:rotate", 80}, Step{"lift", 30}, Step{}}, kNoKeep),
        ingredient("Fog", "Your rhythm values trade places, a few notes step aside.",
                   {Step{"r:swap", 70}, Step{"m:neighbour", 40}, Step{}}, kNoKeep),
        ingredient("Mirror", "The melody turned upside down, the distances re-spaced, a note or two drop an octave.",
                   {Step{"m:mirror", 100}, Step{"m:respace", 90}, Step{"drop", 30}}, kNoKeep),
        ingredient("Seed", "The motif comes back as a sequence, pushed ahead of the beat.",
                   {Step{"t:sequence", 90}, Step{"r:push", 40}, Step{}}, kNoKeep),
        ingredient("Thorn", "Wide intervals, and some notes drop an octave.",
                   {Step{"m:widen", 100}, Step{"drop", 35}, Step{}}, kNoKeep),
        ingredient("Spiral", "The rhythm rotates and a new melody grows from your intervals.",
                   {Step{"r:rotate", 100}, Step{"m:markov", 60}, Step{}}, kNoKeep),
        ingredient("Dust", "Every note cut in three, the motif turned into a riff.",
                   {Step{"cut", 3}, Step{"t:fragment", 70}, Step{}}, kNoKeep),
        ingredient("Wine", "A new melody from your patterns, the notes long and short.",
                   {Step{"m:markov", 85}, Step{"t:stretch", 70}, Step{}}, kNoKeep),
        ingredient("Lightning", "Rhythm off the beat, new colours, every note echoed.",
                   {Step{"r:displace", 100}, Step{"m:colour", 100}, Step{"echo", 0}}, kNoKeep),
    };
    return table;
}

// Example: "r:retro" is looked up as "retro" among the "rhythm" labels and falls back to "retro"
// if none matches; any first letter but r or m is read as "motif".
std::string Cauldron::cauldronStepName(const std::string& id)
{
    if (id == "cut")
        return "the cut";
    if (id == "echo")
        return "the echo";
    if (id == "lift")
        return "the octave up";
    if (id == "drop")
        return "the octave down";
    if (id.size() >= 3 && id[1] == ':') {
        const char* group = id[0] == 'r' ? "rhythm" : id[0] == 'm' ? "melody" : "motif";
        const std::string algo = id.substr(2);
        for (const auto& [key, label] : chaos::algoNames(group))
            if (key == algo)
                return label;
        return algo;
    }
    return id;
}

// ------ Cooking

std::vector<model::Note> Cauldron::cauldronCook(const std::vector<model::Note>& notes, const model::Pattern& pattern,
                                                std::string& desc, std::vector<std::string>* skips,
                                                std::vector<std::string>* lines)
{
    // One text per pot position, so lines[k] belongs to cauldron[k]; cauldronBrew reads it by the
    // same k.
    if (lines)
        lines->assign(cauldron.size(), std::string());
    // The melody corpus comes from the ORIGINAL row of the active slot, not from the shown
    // pattern.
    const std::vector<std::vector<double>> corpus =
        chaos::chCorpusOf(hub.slots[static_cast<std::size_t>(hub.activeSlot)].song);
    const double v = std::trunc(hub.rollViewNum());
    // The view number is truncated: 3.7 gives index 2, while NaN, 0 or 17 give -1.
    const int index = std::isfinite(v) && v >= 1 && v <= 16 ? static_cast<int>(v) - 1 : -1;
    const chaos::Context ctx = hub.chContextOf(hub.activeSlot, index, pattern);
    // The kitchen points at locals of this call, so it is valid only until the call returns.
    const chaos::CauldronKitchen kitchen{&pattern, chaos::playWindowOf(pattern), &corpus, &ctx};

    std::vector<model::Note> result = notes;
    desc.clear();
    const std::vector<Ingredient>& table = cauldronIngredients();
    // Ingredients are applied in pot order, each to the notes the previous one left.
    for (std::size_t k = 0; k < cauldron.size(); ++k) {
        const int t = cauldron[k];
        if (t < 0 || t >= static_cast<int>(table.size()))
            continue; // only cauldronAdd fills the list, and it checks the index
        const Ingredient& ing = table[static_cast<std::size_t>(t)];
        // The ingredient's KEEP flags are ORed with the pattern's own chaos keep flags, so either
        // can protect a feature.
        std::array<bool, 4> keep = ing.keep;
        if (pattern.chaos)
            for (std::size_t f = 0; f < 4; ++f)
                keep[f] = keep[f] || pattern.chaos->set.keep[f];
        // Example: a pot {0, 2} gives "A Honey + C Moonwater".
        desc += (k == 0 ? "" : " + ") + letterOf(t) + " " + ing.name;

        // Each of the up to three attempts below restarts from this snapshot.
        const std::vector<model::Note> before = result;
        std::vector<std::string> done, idle, messages;
        // Up to three attempts, stopping at the first that changes the notes. Each attempt raises
        // the amount by 25, capped at 100 (a Honey stretch of 70 runs at 70, 95, then 100) and
        // changes the seed. Only the last attempt's done, idle and messages survive.
        for (int j = 0; j < 3; ++j) {
            result = before;
            done.clear();
            idle.clear();
            messages.clear();
            for (std::size_t s = 0; s < ing.steps.size(); ++s) {
                const Step& step = ing.steps[s];
                if (!step.id)
                    continue;
                // The seed slot is k * 5 + 1 + s, which differs for every pot position and step (k
                // = 1, s = 2 gives 8), so repeating an ingredient does not repeat its result.
                const double seed = chaos::chSeedOf(cauldronSeed, static_cast<double>(k) * 5 + 1 + static_cast<double>(s),
                                                    j + 27197);
                const double a = std::min(step.amount + 25 * j, 100.0);
                chaos::CauldronOut next = chaos::cauldronStep(*step.id, step.amount, a, seed, j, keep, result, kitchen);
                const std::string name = cauldronStepName(*step.id);
                const bool same = chaos::chSame(next.notes, result);
                // An unchanged step with no message counts as idle, and a changed one as done; an
                // unchanged step with a message counts as neither.
                if (next.message.empty() && same)
                    idle.push_back(name);
                else if (!same)
                    done.push_back(name);
                if (!next.message.empty())
                    messages.push_back(std::move(next.message));
                result = std::move(next.notes);
            }
            if (!chaos::chSame(result, before))
                break;
        }
        // Refusals are reported from the last attempt only, prefixed with the ingredient's name.
        if (skips)
            for (const auto& m : messages)
                skips->push_back(ing.name + ": " + m);
        // Example line: "the cut done; the echo had nothing to do here."
        if (lines && !idle.empty())
            (*lines)[k] = (done.empty() ? std::string() : joined(done) + " done; ") + joined(idle) +
                          " had nothing to do here.";
    }
    return result;
}

void Cauldron::cauldronBrew()
{
    // Brews only when readOnlyView() is true and the shown pattern passes tv8Filled.
    if (!hub.readOnlyView())
        return;
    const std::shared_ptr<model::Pattern> p = hub.rollSeqPtr();
    if (!p || !sets.tv8Filled(p.get()))
        return;
    model::ChaosState& st = twist.chState(*p);
    twist.chAdopt(*p, st);
    // The notes before this brew, kept for the fresh marks at the end.
    const std::vector<std::shared_ptr<model::Note>> old = p->part.notes;
    // Cooking starts from the committed notes, not from the previous dish, which is why taking an
    // ingredient out removes its effect.
    const std::vector<model::Note> base = st.committed;

    model::ChaosRes res;
    res.hasNotes = true;
    res.hasDesc = true;
    std::vector<model::Note> out = base;
    std::vector<std::string> skips;
    std::vector<std::string> lines;
    // With an empty pot, out stays equal to base, so the pattern returns to its committed notes
    // and the pending result is dropped.
    if (!cauldron.empty()) {
        std::string desc;
        out = cauldronCook(base, *p, desc, &skips, &lines);
        // Overlaps are removed before the identity is measured, so the score describes the notes
        // that are written.
        tv8NoOverlap(out);
        res.desc = std::move(desc);
        const chaos::PlayWindow w = chaos::playWindowOf(*p);
        const std::vector<chaos::ChNote> a = windowed(base, w);
        const std::vector<chaos::ChNote> b = windowed(out, w);
        // With fewer than two notes in the window on either side, the identity is taken as 1.
        res.identity = a.size() < 2 || b.size() < 2
                           ? 1
                           : chaos::chIdentity(chaos::chAnalyze(a, w.n), chaos::chAnalyze(b, w.n), "");
    }
    const bool same = chaos::chSame(out, base);
    res.same = same;
    res.notes = out;
    // Remembered so that cauldronSync can tell whether the shown pattern is still the brewed one.
    cauldronPattern = p;

    p->part.notes = chaos::toPtrs(out);
    p->part.usesNotes = true;
    st.out = chaos::cleanNotes(out);
    // The result counts as pending only when it differs from committed; an unchanged dish clears
    // res.
    st.live = !same;
    if (!same)
        st.res = std::move(res);
    else
        st.res.reset();
    twist.clearMessage();
    cauldronMsg.clear();

    if (!cauldron.empty()) {
        const std::vector<Ingredient>& table = cauldronIngredients();
        // Otherwise each ingredient gets its idle line if it has one, else its fixed description,
        // joined by two spaces.
        if (same) {
            cauldronMsg = "Nothing came out of that -- try another mix, or STIR.";
        } else {
            for (std::size_t k = 0; k < cauldron.size(); ++k) {
                const int t = cauldron[k];
                if (t < 0 || t >= static_cast<int>(table.size()))
                    continue;
                const Ingredient& ing = table[static_cast<std::size_t>(t)];
                if (!cauldronMsg.empty())
                    cauldronMsg += "  ";
                cauldronMsg += ing.name + ": " + (lines[k].empty() ? ing.description : lines[k]);
            }
        }
        for (const auto& m : skips)
            cauldronMsg += "  (" + m + ".)";
    }

    // Marks the notes that differ from the ones shown before this brew.
    twist.chMarkFresh(old, p->part.notes);
    if (!same)
        hub.doItHeard();
    hub.hooks.roll();
}

// ------ The panel's commands

void Cauldron::cauldronToggle()
{
    cauldronOpen = !cauldronOpen;
    // Opening the cauldron also opens TWIST IT's panel; closing it leaves that panel as it is.
    if (cauldronOpen) {
        twist.chaosOpen();
        hub.doItHeard();
    }
    cauldronMsg.clear();
    hub.renderAll();
}

void Cauldron::cauldronAdd(int index)
{
    if (index < 0 || index >= static_cast<int>(cauldronIngredients().size()))
        return;
    // This condition is checked again after chaosOpen and doItHeard, so the add goes ahead only if
    // the shown pattern qualifies once those have run.
    if (!hub.readOnlyView() || !sets.tv8Filled(hub.rollSeqPtr().get())) {
        twist.chaosOpen();
        hub.doItHeard();
    }
    if (!hub.readOnlyView() || !sets.tv8Filled(hub.rollSeqPtr().get()))
        return;
    // A pot left over from another pattern is dropped before the new ingredient goes in.
    cauldronSync();
    if (cauldron.size() < kPotSize) {
        cauldron.push_back(index);
        cauldronBrew();
        return;
    }
    // A full pot gets a message and no brew.
    cauldronMsg = "The cauldron is full (" + std::to_string(kPotSize) + ") -- take one out, or KEEP what is cooked.";
    hub.renderAll();
}

void Cauldron::cauldronSync()
{
    if (cauldron.empty())
        return;
    // The pot survives only if the shown pattern passes tv8Filled, is the same live object as the
    // last brew and still has a pending result; otherwise it is emptied.
    const std::shared_ptr<model::Pattern> shown = hub.readOnlyView() ? hub.rollSeqPtr() : nullptr;
    const std::shared_ptr<model::Pattern> brewed = cauldronPattern.lock();
    if (shown && sets.tv8Filled(shown.get()) && brewed == shown && shown->chaos && shown->chaos->live)
        return;
    cauldron.clear();
}

void Cauldron::cauldronTake(int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= cauldron.size())
        return;
    cauldron.erase(cauldron.begin() + position);
    cauldronBrew();
}

void Cauldron::cauldronEmpty()
{
    // Does nothing when there is neither a pot nor a report to clear.
    if (cauldron.empty() && cauldronMsg.empty())
        return;
    cauldron.clear();
    // A brew with an empty pot puts the committed notes back.
    cauldronBrew();
    cauldronMsg.clear();
}

void Cauldron::cauldronStir()
{
    // An empty pot only gets a hint; the seed stays unchanged.
    if (cauldron.empty()) {
        cauldronMsg = "Nothing to stir yet -- throw an ingredient in.";
        hub.renderAll();
        return;
    }
    // The new seed is drawn from the hub's random source, which is how STIR changes the result of
    // the same mix.
    cauldronSeed = chaos::twistNewSeed(hub.random, cauldronSeed);
    cauldronBrew();
}

void Cauldron::cauldronKeep()
{
    // Does nothing unless TWIST IT allows a KEEP; once kept, the pot is emptied so the next mix
    // starts from the kept notes.
    if (!twist.chaosCanKeep())
        return;
    twist.chaosKeepClick();
    cauldron.clear();
    cauldronMsg = "Kept -- the cauldron is empty, the next mix works on this.";
    hub.renderAll();
}

void Cauldron::setPot(const std::vector<int>& indices)
{
    // Example: {3, 99, -1, 3} leaves {3, 3}; duplicates are allowed, and nothing is brewed.
    cauldron.clear();
    for (const int i : indices)
        if (i >= 0 && i < static_cast<int>(cauldronIngredients().size()) && cauldron.size() < kPotSize)
            cauldron.push_back(i);
}

void Cauldron::cauldronUndo()
{
    // The pot and the report are cleared before the hub's UNDO runs.
    cauldron.clear();
    cauldronMsg.clear();
    hub.twistUndoClick();
}

} // namespace tv8::app
