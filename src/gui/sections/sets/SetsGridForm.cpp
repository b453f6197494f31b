// The sets grid's FORM menu on a CAPTURED pattern: building its entries, showing it
// asynchronously, and acting on the chosen item through the hub's FORM commands.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/sets/Sets.h"
#include "gui/look/TavrinLight.h"
#include "gui/sections/sets/SetsGrid.h"

namespace tv8::gui {

namespace {

// Percentages offered by items 45..48, where item 45 + i stands for kAmounts[i]; buildFormMenu
// ticks from this table and formResult stores from it, so both agree (item 47 gives kAmounts[2] =
// 75).
constexpr int kAmounts[] = {25, 50, 75, 100};

// A segment's source pattern is src when it is 1 or more, else the segment's own position: src 0
// at 5 gives 5, which is how a PLAYBACK segment made by item 1 counts as unrolling its own
// pattern.
int sourceOf(const seq::Segment& s)
{
    return s.src >= 1 ? s.src : s.at;
}

// 1..9999, from the platform's generator rather than the hub's source.
double drawSeed()
{
    // nextInt(9999) returns 0..9998, so adding 1 keeps every seed above 0.
    return juce::Random::getSystemRandom().nextInt(9999) + 1;
}

// Finite seeds below 1e15 in size print as whole numbers with any fraction cut (42.0 gives "42");
// anything else falls back to juce::String's double text.
juce::String seedText(double seed)
{
    return std::isfinite(seed) && std::abs(seed) < 1e15 ? juce::String(static_cast<juce::int64>(seed))
                                                         : juce::String(seed);
}

// Only at, kind and src are set; every other field keeps the seq::Segment default, so the result
// carries a recipe only if the caller assigns vary.
seq::Segment freshSegment(int at, const char* kind, int src)
{
    seq::Segment s;
    s.at = at;
    s.kind = kind;
    s.src = src;
    return s;
}

} // namespace

// Only the second group is on, all algorithms are "auto", the amount is kAmounts[1] so one amount
// item shows ticked, listen is on and walk is off; each call draws a new seed.
seq::Vary SetsGrid::freshRecipe()
{
    seq::Vary v;
    v.set.groups = {false, true, false};
    v.set.algo = {"auto", "auto", "auto"};
    v.set.amount = 50;
    v.set.keep = {false, false, false, false};
    v.set.listen = true;
    v.seed = drawSeed();
    v.walk = false;
    return v;
}

// Item ids are the values formResult switches on, so an id changed here must change there; the
// ticks mirror the segment now at p.
juce::PopupMenu SetsGrid::buildFormMenu(int p, const std::optional<seq::Segment>& seg, int e, bool undoAvailable)
{
    const juce::String P = "P" + juce::String(p);
    const bool playback = seg && seg->kind == "playback";
    const bool plain = seg && seg->kind == "plain";
    const bool recipe = seg && seg->vary.has_value();
    const int source = seg ? sourceOf(*seg) : 0;

    juce::PopupMenu m;
    m.setLookAndFeel(lightLook());
    m.addSectionHeader("FORM  -  CAPTURED " + P);
    m.addItem(1, "PLAYBACK from " + P + ": unroll ORIGINAL " + P, true, playback && source == p);
    // Item 2 would repeat item 1 when the edited pattern is p itself, so it is left out then.
    if (p != e)
        m.addItem(2, "PLAYBACK from " + P + ": unroll ORIGINAL P" + juce::String(e) + " (the edited one)", true,
                  playback && source == e);
    // Items 6 and 7 tick on kind and recipe alone, whatever the source.
    m.addItem(6, "RANDOM from " + P + ": unroll ORIGINAL " + P + ", every pass a variation", true, playback && recipe);
    m.addItem(7, "RANDOM from " + P + ": each pattern its own material, varied", true, plain && recipe);
    m.addItem(3, "PLAIN from " + P + ": each pattern its own material (stops RANDOM / PLAYBACK)", true,
              plain && !recipe);
    if (seg)
        m.addItem(4, "Remove the marker at " + P);
    // A segment with a recipe gets the submenu of ids 40..55; one without gets item 54; with no
    // segment neither appears.
    if (recipe) {
        const seq::Vary& v = *seg->vary;
        juce::PopupMenu sub;
        sub.addItem(40, juce::String("change ") + "RHYTHM", true, v.set.groups[0]);
        sub.addItem(41, juce::String("change ") + "MELODY", true, v.set.groups[1]);
        sub.addItem(42, juce::String("change ") + "MOTIF", true, v.set.groups[2]);
        sub.addSeparator();
        for (int i = 0; i < 4; ++i)
            sub.addItem(45 + i, "amount " + juce::String(kAmounts[i]) + "%", true, v.set.amount == kAmounts[i]);
        sub.addSeparator();
        sub.addItem(50, "every pass from its own material", true, !v.walk);
        sub.addItem(51, "walk: every pass from the one before", true, v.walk);
        sub.addSeparator();
        sub.addItem(55, "listen to the other slots (key, chords, kick)", true, v.set.listen);
        sub.addSeparator();
        sub.addItem(52, "new seed (now " + seedText(v.seed) + ")");
        sub.addItem(53, "RANDOM off (keep the segment)");
        m.addSubMenu("RANDOM", sub);
    } else if (seg) {
        m.addItem(54, "Add RANDOM to this segment");
    }
    m.addSeparator();
    m.addItem(5, "Undo", undoAvailable);
    return m;
}

// The segment, edited pattern and undo flag are copied out in one act, and the menu's callback
// gets those copies, so the choice acts on the state seen when the menu opened; the SafePointer
// makes the callback do nothing if the grid is gone by then.
void SetsGrid::formMenu(int pattern)
{
    if (pattern < 1 || pattern > 16)
        return;
    std::optional<seq::Segment> seg;
    int e = 1;
    bool undo = false;
    ctx.act([&](app::Tavrin& hub) {
        // If several segments share the position, the last one listed is kept.
        for (const seq::Segment& s : hub.sets().formSegments())
            if (s.at == pattern)
                seg = s;
        e = static_cast<int>(hub.editingSeq);
        undo = hub.sets().formUndoAvailable();
    });
    juce::Component::SafePointer<SetsGrid> self(this);
    buildFormMenu(pattern, seg, e, undo)
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self, pattern, seg, e](int r) {
            if (auto* grid = self.getComponent())
                grid->formResult(r, pattern, seg, e);
        });
}

void SetsGrid::formResult(int r, int p, const std::optional<seq::Segment>& seg, int e)
{
    if (r <= 0 || p < 1 || p > 16)
        return;
    ctx.act([&](app::Tavrin& hub) {
        // s is the copy that item 54 and the recipe edits change; with no segment it starts as a
        // plain one, moved to p on the next line.
        seq::Segment s = seg ? *seg : freshSegment(1, "plain", 0);
        s.at = p;
        switch (r) {
        case 1:
        case 2:
            // Item 1 stores src 0, which sourceOf reads as p itself; item 2 stores the edited
            // pattern e. Either way the new segment has no recipe.
            hub.sets().formSetSegment(freshSegment(p, "playback", r == 1 ? 0 : e));
            return;
        case 6:
        case 7: {
            // Items 6 and 7 replace the whole segment, so any earlier recipe settings are lost and
            // a new seed is drawn.
            seq::Segment fresh = freshSegment(p, r == 6 ? "playback" : "plain", 0);
            fresh.vary = freshRecipe();
            hub.sets().formSetSegment(fresh);
            return;
        }
        case 3:
            hub.sets().formSetSegment(freshSegment(p, "plain", 0));
            return;
        case 54:
            s.vary = freshRecipe();
            hub.sets().formSetSegment(s);
            return;
        case 4:
            hub.sets().formRemoveSegment(p);
            return;
        case 5:
            hub.sets().formUndo();
            return;
        default:
            break;
        }
        const bool recipeItem = (r >= 40 && r <= 53) || r == 55;
        // The recipe items need a segment that had a recipe, which is also what puts a value in
        // the s.vary read below.
        if (!recipeItem || !seg || !seg->vary)
            return;
        seq::Vary& v = *s.vary;
        if (r >= 40 && r <= 42) {
            // Items 40..42 flip groups[0..2]; item 41 flips groups[1].
            v.set.groups[static_cast<std::size_t>(r - 40)] = !v.set.groups[static_cast<std::size_t>(r - 40)];
        } else if (r >= 45 && r <= 48) {
            v.set.amount = kAmounts[r - 45];
        } else if (r == 50 || r == 51) {
            v.walk = r == 51;
        } else if (r == 52) {
            // Redrawn until it differs from the current seed, so "new seed" always changes it.
            double seed = drawSeed();
            while (seed == v.seed)
                seed = drawSeed();
            v.seed = seed;
        } else if (r == 53) {
            // Item 53 drops the recipe but keeps the segment's kind, source and position.
            s.vary.reset();
        } else if (r == 55) {
            v.set.listen = !v.set.listen;
        } else {
            return; // 43, 44, 49: no such item
        }
        // Each recipe edit writes back the whole modified segment in the same act that read it.
        hub.sets().formSetSegment(s);
    });
}

} // namespace tv8::gui
