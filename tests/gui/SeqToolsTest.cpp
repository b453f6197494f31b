// The sequencer section's TWIST IT, lens, roll toolbar and EVOLVE controls: refresh rules
// over hub states, handlers checked on the hub, slider drags, Focus and SCALE TO GRID, MEM
// edges, the EVOLVE button and menu. The curve editor itself has EnergyEditorTest.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/twist/Twist.h"
#include "chaos/Live.h"
#include "gui/Display.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/seq/EnergyEditor.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/sections/seq/TwistHost.h"
#include "gui/sections/sets/SetsHost.h"
#include "model/LensUndo.h"

using namespace tv8::gui;
using tv8::model::Note;

namespace {

// Used as a note pitch and as a ratchet count, to check that these are left out of the counts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The same adoption as SeqRig, but without host sizes or a layout count. These tests read states
// and hub values, not bounds.
struct ToolRig {
    tv8test::GuiRig rig;
    SetsHost setsHost;
    TwistHost twistHost, cauldronHost, voiceHost;
    SeqSection seq{rig.ctx};

    ToolRig()
    {
        seq.adoptSets(setsHost);
        seq.adoptTwist(twistHost);
        seq.adoptVoice(voiceHost);
        seq.adoptCauldron(cauldronHost);
        seq.setBounds(0, 0, 842, 1363);
        refresh();
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    // Reads the hub under its mutex. Tests pass false where they check what a refresh leaves
    // alone.
    void refresh(bool dirty = true)
    {
        std::lock_guard lock(hub().mutex);
        seq.refresh(hub(), dirty);
    }
    void act(const std::function<void(tv8::app::Tavrin&)>& f)
    {
        std::lock_guard lock(hub().mutex);
        f(hub());
    }
    // The roll's pattern, taken from rollSeqPtr. SeqRig uses the edited pattern instead.
    tv8::model::Pattern& shown() { return *hub().rollSeqPtr(); }
    // The lock is held only while fetching the reference from chState; the tests then read and
    // write through that reference.
    tv8::model::ChaosState& state()
    {
        std::lock_guard lock(hub().mutex);
        return hub().twist().chState(shown());
    }
    // r fills the note's fifth field, which the lens test uses as each note's ratchet count.
    void addNote(double s, double pitch, double r = 0)
    {
        act([&](tv8::app::Tavrin& h) {
            tv8::app::tv8PutNote(*h.rollSeqPtr(), std::make_shared<Note>(Note{s, 1, pitch, 1, r, false, false}));
        });
    }
    // CAPTURED shown and filled, so that TWIST IT and the lens can act.
    void showCaptured()
    {
        // Eight notes two steps apart, steps 0 to 14. That is more than the three TWIST IT needs,
        // and enough for DIV and RATCHET to change.
        const double pitches[] = {60, 62, 64, 67, 65, 64, 62, 59};
        for (int i = 0; i < 8; ++i)
            addNote(2.0 * i, pitches[i]);
        act([](tv8::app::Tavrin& h) { h.twist().doItToggle(); });
        refresh();
    }
    // Every TWIST IT and lens control whose enabled state follows chaosActive.
    std::vector<juce::Component*> guarded()
    {
        std::vector<juce::Component*> v = {&seq.surprise, &seq.seed, &seq.slots, &seq.amount, &seq.again, &seq.keep,
                                           &seq.reset, &seq.density, &seq.lensSeed};
        // A loop over the groups array.
        for (auto* arr : {&seq.groups})
            for (auto& b : *arr)
                v.push_back(&b);
        for (auto& a : seq.algos)
            v.push_back(&a);
        for (auto& b : seq.keeps)
            v.push_back(&b);
        for (auto& b : seq.divs)
            v.push_back(&b);
        for (auto& b : seq.ratchets)
            v.push_back(&b);
        for (auto& b : seq.mems)
            v.push_back(&b);
        return v;
    }
};

void click(juce::Button& b)
{
    b.triggerClick();
    tv8test::pump(3);
}

} // namespace

// ------ TWIST IT

TEST(SeqTools, TwistControlsFollowTheShownPatternsState)
{
    const auto& melody = tv8::chaos::algoNames("melody");
    ASSERT_GE(melody.size(), 3u);
    // The expected control state for one case. Each field is compared against the matching control
    // after one refresh.
    struct Want {
        bool active;
        bool slots;
        std::array<bool, 3> groups;
        std::array<int, 3> algoItems;
        double amount;
        const char* amountText;
        std::array<bool, 4> keeps;
        const char* seed;
        const char* density;
    };
    struct Case {
        const char* name;
        std::function<void(ToolRig&)> setUp;
        Want want;
    };
    // The defaults: all three groups on, item 1 (auto) in every algorithm menu, AMOUNT 0, no seed
    // ("-") and DENSITY 100 %.
    const Want defaults{false, true, {true, true, true}, {1, 1, 1}, 0, "0 %", {false, false, false, false}, "-", "100 %"};
    const Case cases[] = {
        {"ORIGINAL, nothing captured: the defaults, all disabled", [](ToolRig&) {}, defaults},
        {"CAPTURED filled without a variation state: the defaults, enabled",
         [](ToolRig& r) {
             r.showCaptured();
             // Without a variation state the controls still show the defaults, but CAPTURED makes
             // them enabled.
             r.shown().chaos.reset();
         },
         {true, true, {true, true, true}, {1, 1, 1}, 0, "0 %", {false, false, false, false}, "-", "100 %"}},
        {"CAPTURED with a state: its settings, seed and the lens density",
         [&](ToolRig& r) {
             r.showCaptured();
             auto& s = r.state();
             s.set.groups = {true, false, true};
             // "auto" shows item 1, the third melody recipe item 4, and an unknown name falls back
             // to item 1.
             s.set.algo = {"auto", melody[2].first, "no such recipe"};
             s.set.amount = 37;
             s.set.keep = {false, true, false, true};
             s.set.listen = false;
             // The seed shows only its whole part, so 4321.75 reads "4321".
             s.seed = 4321.75;
             // The density goes in through the lens' slider input and then its change, as a drag
             // would send it.
             r.act([](tv8::app::Tavrin& h) { h.lens().xfSliderInput("density", 60); });
             r.act([](tv8::app::Tavrin& h) { h.lens().xfSliderChange("density"); });
         },
         {true, false, {true, false, true}, {1, 4, 1}, 37, "37 %", {false, true, false, true}, "4321", "60 %"}},
        {"ORIGINAL shown after a capture: disabled",
         [](ToolRig& r) {
             r.showCaptured();
             r.act([](tv8::app::Tavrin& h) { h.sets().setLabelClick("orig"); });
         },
         defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRig r;
        c.setUp(r);
        r.refresh();
        const Want& w = c.want;
        ASSERT_EQ(r.hub().lens().chaosActive(), w.active);
        for (auto* comp : r.guarded())
            EXPECT_EQ(comp->isEnabled(), w.active) << comp->getName();
        EXPECT_TRUE(r.seq.presets.isEnabled());
        EXPECT_TRUE(r.seq.twistBanner.isEnabled());
        // UNDO follows the hub's twistCanUndo and not chaosActive.
        EXPECT_EQ(r.seq.undo.isEnabled(), r.hub().twistCanUndo());
        EXPECT_EQ(r.seq.slots.getToggleState(), w.slots);
        for (std::size_t g = 0; g < 3; ++g) {
            EXPECT_EQ(r.seq.groups[g].getToggleState(), w.groups[g]) << "group " << g;
            EXPECT_EQ(r.seq.algos[g].getSelectedId(), w.algoItems[g]) << "algorithm " << g;
        }
        EXPECT_EQ(r.seq.amount.getValue(), w.amount);
        EXPECT_EQ(r.seq.amountLabel.getText(), w.amountText);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(r.seq.keeps[k].getToggleState(), w.keeps[k]) << "keep " << k;
        EXPECT_EQ(r.seq.seedLabel.getText(), w.seed);
        EXPECT_EQ(r.seq.densityLabel.getText(), w.density);
        EXPECT_TRUE(r.seq.again.getToggleState()) << "AGAIN stays lit";
    }

    // UNDO stays enabled on ORIGINAL while a press would take a sets step (an EVOLVE) back.
    ToolRig r;
    r.showCaptured();
    r.act([](tv8::app::Tavrin& h) {
        // developRangeClick may ask for confirmation first; a nonzero sureTimer means it did, and
        // the second click goes ahead.
        h.selection().setLoopRange(1, 4);
        h.lens().developRangeClick();
        if (h.lens().sureTimer() != 0)
            h.lens().developRangeClick();
        h.sets().setLabelClick("orig");
    });
    r.refresh();
    ASSERT_TRUE(r.hub().twistCanUndo());
    EXPECT_FALSE(r.hub().lens().chaosActive());
    EXPECT_TRUE(r.seq.undo.isEnabled());
    EXPECT_FALSE(r.seq.surprise.isEnabled());
}

// The cases share one rig and run in order. The kept cases build on the result that the live case
// made.
TEST(SeqTools, SurpriseMeTooltipCases)
{
    ToolRig r;
    r.showCaptured();
    struct Case {
        const char* name;
        std::function<void(tv8::app::Tavrin&, tv8::model::ChaosState&)> set;
        const char* tip;
    };
    const Case cases[] = {
        {"no result", [](auto&, auto& s) { s.res.reset(); }, "SURPRISE ME: a new twist of the pattern"},
        {"the hub's message first",
         [](auto& h, auto&) { h.twist().setMessage("Too few notes here for TWIST IT (it needs at least 3)."); },
         "Too few notes here for TWIST IT (it needs at least 3)."},
        {"a live result names its identity",
         [](auto& h, auto& s) {
             // The message must be cleared here, because the previous case's message would
             // otherwise hide the result.
             h.twist().clearMessage();
             s.res = tv8::model::ChaosRes{};
             s.res->desc = "Swapped two steps.";
             // The identity 0.874 reads as "87%" after the description.
             s.res->identity = 0.874;
             s.live = true;
         },
         "Swapped two steps.  -  identity 87%"},
        {"a kept result: its description", [](auto&, auto& s) { s.live = false; }, "Swapped two steps."},
        {"a kept result without a description", [](auto&, auto& s) { s.res->desc.clear(); },
         "SURPRISE ME: a new twist of the pattern"},
    };
    for (const auto& c : cases) {
        r.act([&](tv8::app::Tavrin& h) { c.set(h, h.twist().chState(*h.rollSeqPtr())); });
        r.refresh(false);
        EXPECT_EQ(r.seq.surprise.getTooltip(), c.tip) << c.name;
    }
    r.act([](tv8::app::Tavrin& h) { h.sets().setLabelClick("orig"); });
    r.refresh();
    EXPECT_EQ(r.seq.surprise.getTooltip(), "TWIST IT works on CAPTURED: show it (its label or a pattern in that row), "
                                           "or fold and open TWIST IT again.");
}

// The cases run in order on one rig. KEEP commits what SURPRISE ME made, and RESET ends back at
// the start.
TEST(SeqTools, TwistHandlersReachTheHub)
{
    ToolRig r;
    r.showCaptured();
    const auto& rhythm = tv8::chaos::algoNames("rhythm");
    struct Case {
        const char* name;
        std::function<void(SeqSection&)> press;
        std::function<bool(tv8::model::ChaosState&)> check;
    };
    const Case cases[] = {
        {"SURPRISE ME makes a live result", [](SeqSection& s) { click(s.surprise); },
         [](auto& st) { return st.live && st.res.has_value(); }},
        {"KEEP commits it", [](SeqSection& s) { click(s.keep); }, [](auto& st) { return !st.live; }},
        {"algorithm item 2: the group's first recipe", [](SeqSection& s) { s.algos[0].onPick(2); },
         [&](auto& st) { return st.set.algo[0] == rhythm[0].first; }},
        {"algorithm item 1: auto", [](SeqSection& s) { s.algos[0].onPick(1); },
         [](auto& st) { return st.set.algo[0] == "auto"; }},
        {"algorithm past the list: auto", [](SeqSection& s) {
             // Item 99 lies past the group's recipes. After picking a recipe first, 99 must still
             // give auto.
             s.algos[0].onPick(2);
             s.algos[0].onPick(99);
         },
         [](auto& st) { return st.set.algo[0] == "auto"; }},
        {"MELODY off", [](SeqSection& s) {
             // The click happens only if MELODY is lit, so the case ends with MELODY off whatever
             // it started as.
             if (s.groups[1].getToggleState())
                 click(s.groups[1]);
         },
         [](auto& st) { return !st.set.groups[1]; }},
        {"RANGE on", [](SeqSection& s) { click(s.keeps[2]); }, [](auto& st) { return st.set.keep[2]; }},
        {"SLOTS off", [](SeqSection& s) { click(s.slots); }, [](auto& st) { return !st.set.listen; }},
        {"AMOUNT 40, its label at once", [](SeqSection& s) { s.amount.setValue(40, juce::sendNotificationSync); },
         [&](auto& st) { return st.set.amount == 40 && r.seq.amountLabel.getText() == "40 %"; }},
        {"AGAIN steps on", [](SeqSection& s) { click(s.again); }, [](auto& st) { return st.live; }},
        {"RESET back to the start", [](SeqSection& s) { click(s.reset); }, [](auto& st) { return !st.live; }},
    };
    for (const auto& c : cases) {
        c.press(r.seq);
        r.refresh();
        EXPECT_TRUE(c.check(r.state())) << c.name;
    }
    // The last algorithm case left auto, so the menu shows item 1.
    EXPECT_EQ(r.seq.algos[0].getSelectedId(), 1);

    // The seed button draws another seed.
    const double before = r.state().seed;
    // The label shows the new seed's whole part.
    click(r.seq.seed);
    r.refresh();
    EXPECT_NE(r.state().seed, before);
    EXPECT_EQ(r.seq.seedLabel.getText(), juce::String(static_cast<juce::int64>(r.state().seed)));
}

TEST(SeqTools, PresetsShowTheLastPickAndAPickAgainAppliesAgain)
{
    ToolRig r;
    r.showCaptured();
    const auto& presets = tv8::app::Twist::chPresets();
    // One menu item for each preset in the hub's table.
    EXPECT_EQ(r.seq.presets.getNumItems(), static_cast<int>(presets.size()));
    EXPECT_EQ(r.seq.presets.getTooltip(), "TWIST IT presets, gentle to wild: each pick changes the pattern a step more.");

    std::vector<double> seeds;
    for (int pick = 0; pick < 2; ++pick) {
        // As the popup delivers a pick: a change of the selected item.
        r.seq.presets.setSelectedId(3, juce::sendNotificationSync);
        // Menu id 3 is preset index 2; the ids count from 1.
        EXPECT_EQ(r.hub().twist().lastPreset(), 2);
        seeds.push_back(r.state().seed);
        r.refresh();
        // After the refresh nothing is selected, so choosing the same item again is still a change
        // that the menu delivers.
        EXPECT_EQ(r.seq.presets.getSelectedId(), 0) << "the closed menu shows the last pick's name";
        EXPECT_EQ(r.seq.presets.getTextWhenNothingSelected(), juce::String::fromUTF8(presets[2].name.c_str()));
        EXPECT_EQ(r.seq.presets.getTooltip(), "Last: " + juce::String::fromUTF8(presets[2].desc.c_str()) +
                                                  "  Pick again (or another) to go on; UNDO: one pick back, RESET: the start.");
    }
    // The second pick of preset 2 applies again, which draws a new seed.
    EXPECT_NE(seeds[0], seeds[1]) << "the second pick of the same preset stepped again";
}

TEST(SeqTools, ADensityDragIsOneLensGestureAndAHeldSliderIsLeftAlone)
{
    ToolRig r;
    r.showCaptured();
    juce::Slider& d = r.seq.density;
    const auto b = d.getLocalBounds().toFloat();
    // Gesture drives real mouse events, so the slider sees a held press between press and release.
    tv8test::Gesture drag(d);
    drag.press({b.getCentreX(), b.getCentreY()});
    const double first = d.getValue();
    drag.drag({b.getCentreX(), b.getBottom() - 12});
    const double second = d.getValue();
    ASSERT_NE(first, second);
    ASSERT_TRUE(r.shown().xf.has_value());
    // The lens takes each move as it comes, not only the value at release.
    EXPECT_EQ(r.shown().xf->density, second) << "each move reaches the lens";
    EXPECT_EQ(r.seq.densityLabel.getText(), juce::String(static_cast<int>(second)) + " %");

    // The hub moves elsewhere while the slider is held: refresh leaves slider and label.
    r.act([](tv8::app::Tavrin& h) { h.rollSeqPtr()->xf->density = 90; });
    // While the slider is held, the refresh writes neither the slider nor its label, even though
    // the hub's value differs.
    r.refresh();
    EXPECT_EQ(d.getValue(), second);
    EXPECT_EQ(r.seq.densityLabel.getText(), juce::String(static_cast<int>(second)) + " %");
    // The hub is set back to the dragged value before the release.
    r.act([second](tv8::app::Tavrin& h) { h.rollSeqPtr()->xf->density = second; });

    drag.release({b.getCentreX(), b.getBottom() - 12});
    // The release ends the lens gesture, so the whole drag makes one UNDO step.
    EXPECT_FALSE(r.hub().lens().xfGesture().has_value()) << "the drag's end closed the gesture";
    r.refresh();
    click(r.seq.undo);
    r.refresh();
    // After the UNDO there is either no lens or a density of 100; either way the check reads 100.
    EXPECT_EQ(r.shown().xf ? r.shown().xf->density : 100, 100) << "one UNDO takes the whole drag back";
    EXPECT_EQ(r.seq.densityLabel.getText(), "100 %");

    // AMOUNT sends every move.
    juce::Slider& a = r.seq.amount;
    const auto ab = a.getLocalBounds().toFloat();
    tv8test::Gesture move(a);
    // Unlike DENSITY, AMOUNT sets the variation amount and its label on every drag move.
    move.press({ab.getCentreX(), ab.getY() + 12});
    for (float y : {ab.getCentreY(), ab.getBottom() - 20}) {
        move.drag({ab.getCentreX(), y});
        EXPECT_EQ(r.state().set.amount, a.getValue());
        EXPECT_EQ(r.seq.amountLabel.getText(), juce::String(static_cast<int>(a.getValue())) + " %");
    }
    move.release({ab.getCentreX(), ab.getBottom() - 20});
}

// ------ Roll toolbar

TEST(SeqTools, FocusCentresTheRollOnItsNotes)
{
    // Each case gives the pitches and the roll height, and the expected top.
    struct Case {
        std::vector<int> pitches;
        int height;
        int top;
    };
    // A lone high note gives 96 and a lone low note 30, so the top is held to a range. An empty
    // list gives -1, which means no move.
    const Case cases[] = {{{40, 52}, 228, 55}, {{100}, 228, 96}, {{5}, 228, 30}, {{}, 228, -1},
                          {{40, 52}, 188, 53}, {{60}, 5, 60}};
    for (const auto& c : cases)
        EXPECT_EQ(SeqSection::focusTop(c.pitches, c.height), c.top) << c.pitches.size() << " notes, " << c.height << " px";

    ToolRig r;
    ASSERT_EQ(r.seq.roll->getHeight(), 228);
    // The pattern is still empty here, so Focus must leave the top as it was.
    const int before = r.seq.roll->top;
    click(r.seq.focus);
    EXPECT_EQ(r.seq.roll->top, before) << "an empty pattern: nothing";
    r.addNote(0, 40);
    r.addNote(2, 52);
    // The NaN pitch is left out: the top is still 55, the result for 40 and 52 alone.
    r.addNote(4, kNaN);
    r.refresh();
    // Clears the flag raised by the note adds, so the check below sees only Focus.
    const bool wasDirty = r.rig.takeDirty();
    (void)wasDirty;
    click(r.seq.focus);
    EXPECT_EQ(r.seq.roll->top, 55);
    EXPECT_FALSE(r.rig.takeDirty()) << "Focus leaves the hub alone";
}

TEST(SeqTools, ScaleToGridCountsTheOffKeyNotesAndTakesTheFitBack)
{
    ToolRig r;
    // The button is hidden while no KEY is set and there is no fit to take back.
    EXPECT_FALSE(r.seq.scaleToGrid.isVisible()) << "no KEY, nothing to undo";
    r.addNote(0, 61);
    r.addNote(2, 63);
    r.addNote(4, 66);
    r.addNote(6, 60);
    // With this KEY, 61, 63 and 66 are off key and 60 is in it, hence the count of 3 in the button
    // text.
    r.act([](tv8::app::Tavrin& h) { h.edit().setKey(0, 1); });
    r.refresh();
    EXPECT_TRUE(r.seq.scaleToGrid.isVisible());
    EXPECT_EQ(r.seq.scaleToGrid.getButtonText(), "SCALE TO GRID (3)");
    EXPECT_TRUE(r.seq.scaleToGrid.getToggleState());
    EXPECT_TRUE(r.seq.scaleToGrid.isEnabled());
    // The first click fits the notes and the button turns into its undo; the second click takes
    // the fit back.
    click(r.seq.scaleToGrid);
    r.refresh();
    EXPECT_EQ(r.seq.scaleToGrid.getButtonText(), "UNDO SCALE");
    EXPECT_FALSE(r.seq.scaleToGrid.getToggleState());
    EXPECT_TRUE(r.seq.scaleToGrid.isEnabled());
    click(r.seq.scaleToGrid);
    r.refresh();
    EXPECT_EQ(r.seq.scaleToGrid.getButtonText(), "SCALE TO GRID (3)") << "the fit taken back";

    // In the KEY already: shown, unlit and disabled.
    ToolRig in;
    // A single note in the KEY: the button shows without a count, unlit and disabled.
    in.addNote(0, 60);
    in.act([](tv8::app::Tavrin& h) { h.edit().setKey(0, 1); });
    in.refresh();
    EXPECT_TRUE(in.seq.scaleToGrid.isVisible());
    EXPECT_EQ(in.seq.scaleToGrid.getButtonText(), "SCALE TO GRID");
    EXPECT_FALSE(in.seq.scaleToGrid.isEnabled());
    EXPECT_FALSE(in.seq.scaleToGrid.getToggleState());
}

TEST(SeqTools, LengthButtonsClearAndTheirTooltips)
{
    ToolRig r;
    const double values[] = {0.25, 0.5, 1, 2, 4, 8};
    // Each pick sets the new-note length to its value and lights only its own button.
    for (std::size_t pick = 0; pick < 6; ++pick) {
        click(r.seq.lengths[pick]);
        EXPECT_EQ(r.hub().edit().newNoteLen(), values[pick]);
        r.refresh();
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.seq.lengths[i].getToggleState(), i == pick) << pick << " picked, button " << i;
    }
    EXPECT_EQ(r.seq.lengths[0].getTooltip(), "Length of a newly drawn note: 1/4 step (it starts on that grid inside a step)");
    EXPECT_EQ(r.seq.lengths[1].getTooltip(), "Length of a newly drawn note: 1/2 step (it starts on that grid inside a step)");
    for (std::size_t i = 2; i < 6; ++i)
        EXPECT_EQ(r.seq.lengths[i].getTooltip(), "Length of a newly drawn note, in steps");
    // No button stands for a length of 3 steps, so all six stay unlit.
    r.act([](tv8::app::Tavrin& h) { h.edit().setNewNoteLen(3); });
    r.refresh();
    for (auto& b : r.seq.lengths)
        EXPECT_FALSE(b.getToggleState()) << "no button for 3";

    r.addNote(0, 60);
    r.addNote(2, 62);
    EXPECT_TRUE(r.seq.clear.isEnabled());
    click(r.seq.clear);
    // CLEAR only has to reach the hub; the check asks just that the count is no longer 2.
    EXPECT_NE(r.shown().part.notes.size(), 2u) << "CLEAR reached the hub";
}

// ------ Lens

TEST(SeqTools, LensButtonsMirrorTheShownPatternsLens)
{
    struct Case {
        const char* name;
        std::vector<double> ratchets;
        int lit; // 0: none
    };
    // A RATCHET button lights only when every note agrees on its count. A 0 does not stop RATCHET
    // 1, a NaN stops all of them, and no notes light none.
    for (const Case& c : {Case{"0, 1, 1 light RATCHET 1", {0, 1, 1}, 1}, Case{"1, 2 light none", {1, 2}, 0},
                          Case{"all 3", {3, 3}, 3}, Case{"no notes light none", {}, 0},
                          Case{"a NaN count lights none", {2, kNaN}, 0}}) {
        SCOPED_TRACE(c.name);
        ToolRig r;
        for (std::size_t i = 0; i < c.ratchets.size(); ++i)
            r.addNote(2.0 * i, 60, c.ratchets[i]);
        r.refresh();
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(r.seq.ratchets[static_cast<std::size_t>(n - 1)].getToggleState(), n == c.lit) << n;
    }

    ToolRig r;
    r.showCaptured();
    // The lens seed reads "1" while the pattern has no lens.
    EXPECT_EQ(r.seq.lensSeedLabel.getText(), "1") << "no lens yet";
    for (auto& b : r.seq.divs)
        EXPECT_FALSE(b.getToggleState());
    // DIV cuts every note; the lens division (from a restored session) lights its button.
    const auto notes = r.shown().part.notes.size();
    // DIV 2 (divs[0]) cuts each note in two, so the count doubles.
    click(r.seq.divs[0]);
    EXPECT_EQ(r.shown().part.notes.size(), 2 * notes);
    // A lens division of 3 lights the second button, DIV 3, even though it was set directly on the
    // lens.
    r.act([](tv8::app::Tavrin& h) { tv8::seq::xfOf(*h.rollSeqPtr()).div = 3; });
    r.refresh();
    for (std::size_t d = 0; d < 3; ++d)
        EXPECT_EQ(r.seq.divs[d].getToggleState(), d == 1) << "DIV " << d + 2;
    EXPECT_EQ(r.seq.divs[0].getTooltip(), "DIV 2: cut every note in 2 (UNDO takes it back)");

    // RATCHET 2 sets count 2 on every note, so the refresh lights it as the agreement rule above
    // requires.
    click(r.seq.ratchets[1]);
    r.refresh();
    EXPECT_TRUE(r.seq.ratchets[1].getToggleState()) << "RATCHET 2 on every note";
    // The lens seed button draws a new seed; the label shows its whole part.
    click(r.seq.lensSeed);
    r.refresh();
    ASSERT_TRUE(r.shown().xf.has_value());
    EXPECT_EQ(r.seq.lensSeedLabel.getText(), juce::String(static_cast<juce::int64>(r.shown().xf->seed)));
    EXPECT_NE(r.seq.lensSeedLabel.getText(), "1");
}

TEST(SeqTools, MemFollowsTheButtonsDownStateEdgeByEdge)
{
    ToolRig r;
    r.showCaptured();
    Btn& m = r.seq.mems[0];
    // A memory counts as stored when the lens exists and holds that index's dump.
    auto stored = [&](int i) { return r.shown().xf && r.shown().xf->dumps[static_cast<std::size_t>(i)].has_value(); };

    // Hover changes call nothing.
    r.rig.takeDirty();
    // Only a change into or out of buttonDown counts; moving between over and normal leaves the
    // hub alone.
    m.setState(juce::Button::buttonOver);
    m.setState(juce::Button::buttonNormal);
    EXPECT_FALSE(r.hub().lens().xfHold().has_value());
    EXPECT_FALSE(r.rig.takeDirty());

    // A press and a release over the button store an empty memory.
    m.setState(juce::Button::buttonDown);
    // The press starts a hold on the lens with index 0 and no shift.
    EXPECT_TRUE(r.seq.memDown[0]);
    ASSERT_TRUE(r.hub().lens().xfHold().has_value());
    EXPECT_EQ(r.hub().lens().xfHold()->index, 0);
    EXPECT_FALSE(r.hub().lens().xfHold()->shift);
    m.setState(juce::Button::buttonDown); // the same state again: no second press
    // Leaving buttonDown for over is a release on the button, which ends the hold and stores.
    m.setState(juce::Button::buttonOver);
    EXPECT_FALSE(r.seq.memDown[0]);
    EXPECT_FALSE(r.hub().lens().xfHold().has_value());
    EXPECT_TRUE(stored(0));
    r.refresh();
    // The refresh lights each memory that holds a dump and leaves empty ones unlit.
    EXPECT_TRUE(m.getToggleState()) << "lit while it holds a memory";
    EXPECT_FALSE(r.seq.mems[1].getToggleState());

    // Released off the button: outside, so nothing is stored.
    Btn& m2 = r.seq.mems[1];
    m2.setState(juce::Button::buttonDown);
    // Leaving down for normal is a release off the button, which cancels the store.
    m2.setState(juce::Button::buttonNormal);
    EXPECT_FALSE(stored(1)) << "a release off the button cancels";

    // Shift held at the press passes shift.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    // Shift is read at the press. Its state afterwards does not matter, and the global modifiers
    // are put back at once so later tests see no shift.
    m2.setState(juce::Button::buttonDown);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    ASSERT_TRUE(r.hub().lens().xfHold().has_value());
    EXPECT_TRUE(r.hub().lens().xfHold()->shift);
    EXPECT_EQ(r.hub().lens().xfHold()->index, 1);
    m2.setState(juce::Button::buttonOver);
    EXPECT_TRUE(stored(1));
}

// ------ EVOLVE

TEST(SeqTools, EvolveButtonSeedAndAmount)
{
    // Fractional LOOP bounds show as their whole parts, so 3.7 to 9.2 reads P3-9.
    EXPECT_EQ(SeqSection::evolveText(3, 9, false), "EVOLVE P3-9");
    EXPECT_EQ(SeqSection::evolveText(3.7, 9.2, false), "EVOLVE P3-9");
    EXPECT_EQ(SeqSection::evolveText(3, 9, true), "SURE? (WORK LOST)");
    ToolRig r;
    EXPECT_EQ(r.seq.evolve.getButtonText(), "EVOLVE P1-16");
    // EVOLVE is lit at rest.
    EXPECT_TRUE(r.seq.evolve.getToggleState());
    EXPECT_EQ(r.seq.evolveSeedLabel.getText(), "-");
    EXPECT_EQ(r.seq.evolveAmountLabel.getText(), "25 %");
    r.act([](tv8::app::Tavrin& h) { h.selection().setLoopRange(3, 9); });
    r.refresh();
    EXPECT_EQ(r.seq.evolve.getButtonText(), "EVOLVE P3-9");

    click(r.seq.reseed);
    r.refresh();
    // A reseed draws a seed of at least 1, shown as its whole part.
    EXPECT_GE(r.hub().sets().developSeed(), 1);
    EXPECT_EQ(r.seq.evolveSeedLabel.getText(), juce::String(static_cast<juce::int64>(r.hub().sets().developSeed())));
    r.act([](tv8::app::Tavrin& h) { h.sets().putDevelopSeed(0.5); });
    r.refresh();
    // Any seed below 1, such as 0.5, shows as "-".
    EXPECT_EQ(r.seq.evolveSeedLabel.getText(), "-") << "a seed below 1";

    EXPECT_EQ(r.seq.evolveAmount.getInterval(), 5);
    EXPECT_EQ(r.seq.evolveAmount.getMinimum(), 5);
    EXPECT_EQ(r.seq.evolveAmount.getMaximum(), 100);
    // The 5-step interval snaps 62 to 60 before the handler sends it to the hub.
    r.seq.evolveAmount.setValue(62, juce::sendNotificationSync);
    EXPECT_EQ(r.seq.evolveAmount.getValue(), 60) << "steps of 5";
    EXPECT_EQ(r.hub().sets().developAmount(), 60);
    EXPECT_EQ(r.seq.evolveAmountLabel.getText(), "60 %");
    // A hub value from outside goes back to the slider and its label on refresh.
    r.act([](tv8::app::Tavrin& h) { h.sets().putDevelopAmount(5); });
    r.refresh();
    EXPECT_EQ(r.seq.evolveAmount.getValue(), 5);
    EXPECT_EQ(r.seq.evolveAmountLabel.getText(), "5 %");
}

TEST(SeqTools, EvolveArmsItsConfirmationAndASecondPressDevelops)
{
    ToolRig r;
    r.showCaptured();
    r.act([](tv8::app::Tavrin& h) { h.selection().setLoopRange(1, 4); });
    // SURPRISE ME leaves TWIST IT work that a develop would throw away, so the hub asks first.
    click(r.seq.surprise); // TWIST IT work that a develop would lose
    r.refresh();
    click(r.seq.evolve);
    r.refresh();
    ASSERT_NE(r.hub().lens().sureTimer(), 0) << "the hub asked first";
    EXPECT_EQ(r.seq.evolve.getButtonText(), "SURE? (WORK LOST)");
    EXPECT_TRUE(r.seq.evolve.getToggleState());
    // The second press develops, clears sureTimer and brings the normal text back.
    click(r.seq.evolve);
    r.refresh();
    EXPECT_EQ(r.hub().lens().sureTimer(), 0);
    EXPECT_EQ(r.seq.evolve.getButtonText(), "EVOLVE P1-4");
}

TEST(SeqTools, EvolveMenuItemsResultsAndCurvesShaped)
{
    struct MenuCase {
        bool pattern, drums, shaped;
    };
    // The menu's ticks follow the three flags passed in. Item 4 is never ticked, and the items are
    // split by two separators.
    for (const auto& c : {MenuCase{true, false, true}, MenuCase{false, true, false}}) {
        const auto m = SeqSection::evolveMenuFor(c.pattern, c.drums, c.shaped);
        std::vector<std::pair<int, bool>> items;
        std::vector<juce::String> texts;
        int separators = 0;
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
            const auto& item = it.getItem();
            if (item.isSeparator) {
                ++separators;
                continue;
            }
            EXPECT_TRUE(item.isEnabled);
            items.push_back({item.itemID, item.isTicked});
            texts.push_back(item.text);
        }
        const std::vector<std::pair<int, bool>> want = {{1, c.pattern}, {2, c.drums}, {3, c.shaped}, {4, false}};
        EXPECT_EQ(items, want);
        EXPECT_EQ(separators, 2);
        EXPECT_EQ(texts, (std::vector<juce::String>{"Pattern", "Drums", "Energy / Groove...", "Copy selected pattern to all"}));
    }

    ToolRig r;
    // Item 1 flips the pattern flag each time: on at first, off after the first call, on after the
    // second.
    r.seq.evolveMenuResult(1);
    EXPECT_FALSE(r.hub().sets().developPattern());
    r.seq.evolveMenuResult(1);
    EXPECT_TRUE(r.hub().sets().developPattern()) << "the flag is read again at the result";
    r.seq.evolveMenuResult(2);
    EXPECT_FALSE(r.hub().sets().developDrums());
    // Ids 0 and 7 match no item and change neither flag.
    r.seq.evolveMenuResult(0);
    r.seq.evolveMenuResult(7);
    EXPECT_TRUE(r.hub().sets().developPattern());
    EXPECT_FALSE(r.hub().sets().developDrums());

    // Copy selected pattern to all.
    r.addNote(0, 60);
    // Copies the selected pattern with its note into the song. Pattern 6 (index 5) is checked for
    // the one note.
    r.seq.evolveMenuResult(4);
    r.act([](tv8::app::Tavrin& h) {
        const auto& song = h.slots[static_cast<std::size_t>(h.activeSlot)].song;
        EXPECT_EQ(song[5]->part.notes.size(), 1u);
    });

    // Energy / Groove... opens the editor (kept in the background, as the self-test does).
    if (tv8test::haveDisplay()) {
        // Opens the editor only with a display. The shared flag is reset and the call-out
        // cancelled afterwards.
        SeqSection::calloutsKeepInBackground = true;
        r.seq.evolveMenuResult(3);
        EXPECT_NE(r.seq.curves.getComponent(), nullptr);
        SeqSection::calloutsKeepInBackground = false;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        tv8test::pump(50);
    }

    // curvesShaped: a point after the motif inside the LOOP range that is not 50.
    struct Shape {
        // index is the 0-based point changed to 70 on ENERGY or on GROOVE; -1 leaves both curves
        // flat.
        const char* name;
        double lo, hi;
        int index; // 0-based point changed, -1 none
        bool energy;
        bool shaped;
    };
    const Shape shapes[] = {
        {"flat", 1, 16, -1, true, false},
        {"GROOVE point 2", 1, 16, 1, false, true},
        {"ENERGY point 16", 1, 16, 15, true, true},
        {"the motif's point", 1, 16, 0, true, false},
        {"before the range", 5, 8, 3, true, false},
        {"the range's motif", 5, 8, 4, true, false},
        {"inside the range", 5, 8, 7, false, true},
        {"after the range", 5, 8, 8, true, false},
        {"lo = hi", 6, 6, 6, true, false},
    };
    // curvesShaped is true only when a point after the range's first one, up to lo..hi (1-based),
    // is not 50. With 5..8 only point 6 to 8 (index 5 to 7) count, and with 6..6 no point counts.
    for (const auto& s : shapes) {
        r.act([&](tv8::app::Tavrin& h) {
            // Both curves start flat for each case, so only the one changed point decides.
            h.sets().putDevelopEnergy(tv8::app::Sets::flatCurve());
            h.sets().putDevelopGroove(tv8::app::Sets::flatCurve());
            h.selection().setLoopRange(s.lo, s.hi);
            if (s.index >= 0 && s.energy)
                h.sets().putDevelopEnergy(static_cast<std::size_t>(s.index), 70);
            else if (s.index >= 0)
                h.sets().putDevelopGroove(static_cast<std::size_t>(s.index), 70);
        });
        r.refresh();
        EXPECT_EQ(r.seq.curvesShaped, s.shaped) << s.name;
    }
}
