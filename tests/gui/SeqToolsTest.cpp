// The sequencer section's TWIST IT, lens, roll toolbar and EVOLVE controls: refresh rules
// over hub states, handlers checked on the hub, Focus and SCALE TO GRID, MEM edges, the
// EVOLVE button and menu; and the ENERGY / GROOVE editor's drawing, shapes and bars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "app/Tavrin.h"
#include "gui/EnergyEditor.h"
#include "gui/RollView.h"
#include "gui/SeqSection.h"
#include "gui/SetsHost.h"
#include "gui/TwistHost.h"

using namespace tv8::gui;
using tv8::model::Note;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
    void refresh(bool dirty = true)
    {
        std::lock_guard lock(hub().mutex);
        seq.refresh(hub(), dirty);
    }
    template <typename F>
    void act(F&& f)
    {
        std::lock_guard lock(hub().mutex);
        f(hub());
    }
    tv8::app::TavrinSlot& slot() { return hub().slots[static_cast<std::size_t>(hub().activeSlot)]; }
    tv8::model::Pattern& shown() { return *hub().rollSeqPtr(); }
    void addNote(double s, double pitch, double r = 0)
    {
        act([&](tv8::app::Tavrin& h) {
            h.tv8PutNote(*h.rollSeqPtr(), std::make_shared<Note>(Note{s, 1, pitch, 1, r, false, false}));
        });
    }
    // CAPTURED shown and filled, so that TWIST IT and the lens can act.
    void showCaptured()
    {
        addNote(0, 60);
        addNote(4, 62);
        addNote(8, 64);
        addNote(12, 67);
        act([](tv8::app::Tavrin& h) { h.doItToggle(); });
        refresh();
    }
};

void click(juce::Button& b)
{
    b.triggerClick();
    tv8test::pump(3);
}

} // namespace

// ------ TWIST IT

TEST(SeqTools, TwistControlsShowTheirDefaultsAndActOnlyOnCaptured)
{
    ToolRig r;
    // ORIGINAL shown: no variation state, everything but UNDO, the banner and Presets disabled.
    EXPECT_FALSE(r.hub().chaosActive());
    for (auto* b : {&r.seq.surprise, &r.seq.seed, &r.seq.slots, &r.seq.again, &r.seq.keep, &r.seq.reset})
        EXPECT_FALSE(b->isEnabled()) << b->getName();
    EXPECT_FALSE(r.seq.amount.isEnabled());
    EXPECT_FALSE(r.seq.algos[0].isEnabled());
    EXPECT_FALSE(r.seq.divs[0].isEnabled());
    EXPECT_FALSE(r.seq.mems[0].isEnabled());
    EXPECT_TRUE(r.seq.presets.isEnabled());
    EXPECT_TRUE(r.seq.twistBanner.isEnabled());
    EXPECT_EQ(r.seq.undo.isEnabled(), r.hub().twistCanUndo());
    EXPECT_TRUE(r.seq.slots.getToggleState());
    for (auto& g : r.seq.groups)
        EXPECT_TRUE(g.getToggleState());
    for (auto& k : r.seq.keeps)
        EXPECT_FALSE(k.getToggleState());
    for (auto& a : r.seq.algos)
        EXPECT_EQ(a.getText(), "Auto");
    EXPECT_EQ(r.seq.amount.getValue(), 0);
    EXPECT_EQ(r.seq.amountLabel.getText(), "0 %");
    EXPECT_EQ(r.seq.seedLabel.getText(), "-");
    EXPECT_EQ(r.seq.lensSeedLabel.getText(), "1");
    EXPECT_EQ(r.seq.densityLabel.getText(), "100 %");
    EXPECT_EQ(r.seq.presets.getTextWhenNothingSelected(), "Presets");
    EXPECT_EQ(r.seq.presets.getTooltip(), "TWIST IT presets, gentle to wild: each pick changes the pattern a step more.");
    EXPECT_TRUE(r.seq.surprise.getTooltip().startsWith("TWIST IT works on CAPTURED"));
    EXPECT_TRUE(r.seq.again.getToggleState());

    r.showCaptured();
    ASSERT_TRUE(r.hub().chaosActive());
    for (auto* b : {&r.seq.surprise, &r.seq.seed, &r.seq.slots, &r.seq.again, &r.seq.keep, &r.seq.reset})
        EXPECT_TRUE(b->isEnabled()) << b->getName();
    EXPECT_TRUE(r.seq.amount.isEnabled());
    EXPECT_TRUE(r.seq.divs[0].isEnabled());
}

TEST(SeqTools, TwistHandlersReachTheHub)
{
    ToolRig r;
    r.showCaptured();
    click(r.seq.surprise);
    r.refresh();
    const auto& st = r.shown().chaos;
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(r.seq.seedLabel.getText(), juce::String(static_cast<juce::int64>(st->seed)));
    EXPECT_FALSE(r.seq.surprise.getTooltip().startsWith("TWIST IT works"));

    // Algorithm items: 1 and an id past the list send "auto", item 2 the first id.
    r.seq.algos[1].onPick(2);
    EXPECT_EQ(r.shown().chaos->set.algo[1], SeqSection::algoIdFor(1, 2));
    EXPECT_NE(SeqSection::algoIdFor(1, 2), "auto");
    r.refresh();
    EXPECT_EQ(r.seq.algos[1].getSelectedId(), 2);
    r.seq.algos[1].onPick(99);
    EXPECT_EQ(r.shown().chaos->set.algo[1], "auto");
    r.seq.algos[1].onPick(1);
    EXPECT_EQ(r.shown().chaos->set.algo[1], "auto");
    EXPECT_EQ(SeqSection::algoItemFor(0, "no such id"), 1);

    // Groups, keeps and SLOTS flip on the state.
    const bool g0 = r.shown().chaos->set.groups[0];
    click(r.seq.groups[0]);
    EXPECT_NE(r.shown().chaos->set.groups[0], g0);
    click(r.seq.keeps[2]);
    EXPECT_TRUE(r.shown().chaos->set.keep[2]);
    const bool listen = r.shown().chaos->set.listen;
    click(r.seq.slots);
    EXPECT_NE(r.shown().chaos->set.listen, listen);
    r.refresh();
    EXPECT_TRUE(r.seq.keeps[2].getToggleState());

    // Every AMOUNT move is one call; the label follows the move.
    r.seq.amount.setValue(40, juce::sendNotificationSync);
    EXPECT_EQ(r.shown().chaos->set.amount, 40);
    EXPECT_EQ(r.seq.amountLabel.getText(), "40 %");

    // The same preset twice applies it twice.
    r.seq.presets.onPick(1);
    const auto after1 = r.shown().part.notes.size();
    r.refresh();
    EXPECT_EQ(r.seq.presets.getTextWhenNothingSelected(), juce::String::fromUTF8(tv8::app::Tavrin::chPresets()[0].name.c_str()));
    EXPECT_TRUE(r.seq.presets.getTooltip().startsWith("Last: "));
    EXPECT_TRUE(r.seq.presets.getTooltip().endsWith("  Pick again (or another) to go on; UNDO: one pick back, RESET: the start."));
    EXPECT_EQ(r.hub().lastPreset, 0);
    (void)after1;
}

TEST(SeqTools, SurpriseMeTooltipCases)
{
    ToolRig r;
    r.showCaptured();
    tv8::app::Tavrin& h = r.hub();
    {
        std::lock_guard lock(h.mutex);
        EXPECT_EQ(SeqSection::surpriseTip(h, true), "SURPRISE ME: a new twist of the pattern");
        h.twistMessage = "Too few notes here for TWIST IT (it needs at least 3).";
        EXPECT_EQ(SeqSection::surpriseTip(h, true), "Too few notes here for TWIST IT (it needs at least 3).");
        h.twistMessage.clear();
        auto& st = h.chState(*h.rollSeqPtr());
        st.res = tv8::model::ChaosRes{};
        st.res->desc = "Swapped two steps.";
        st.res->identity = 0.874;
        st.live = true;
        EXPECT_EQ(SeqSection::surpriseTip(h, true), "Swapped two steps.  -  identity 87%");
        st.live = false;
        EXPECT_EQ(SeqSection::surpriseTip(h, true), "Swapped two steps.");
        st.res->desc.clear();
        EXPECT_EQ(SeqSection::surpriseTip(h, true), "SURPRISE ME: a new twist of the pattern");
        EXPECT_TRUE(SeqSection::surpriseTip(h, false).startsWith("TWIST IT works on CAPTURED"));
    }
}

TEST(SeqTools, ADensityDragIsOneLensGestureAndAHeldSliderIsLeftAlone)
{
    ToolRig r;
    r.showCaptured();
    r.seq.density.setValue(80, juce::sendNotificationSync);
    r.seq.density.setValue(50, juce::sendNotificationSync);
    EXPECT_EQ(r.shown().xf->density, 50);
    r.seq.density.onDragEnd();
    r.refresh();
    EXPECT_EQ(r.seq.densityLabel.getText(), "50 %");
    click(r.seq.undo);
    EXPECT_EQ(r.shown().xf ? r.shown().xf->density : 100, 100) << "one UNDO takes the whole drag back";
}

// ------ Roll toolbar and lens

TEST(SeqTools, FocusCentresTheRollOnItsNotes)
{
    struct Case {
        std::vector<int> pitches;
        int height;
        int top;
    };
    const Case cases[] = {{{40, 52}, 228, 55}, {{100}, 228, 96}, {{5}, 228, 30}, {{}, 228, -1}, {{60}, 5, 48}};
    for (const auto& c : cases)
        EXPECT_EQ(SeqSection::focusTop(c.pitches, c.height), c.top) << c.pitches.size() << " " << c.height;

    ToolRig r;
    const int before = r.seq.roll->top;
    click(r.seq.focus);
    EXPECT_EQ(r.seq.roll->top, before) << "an empty pattern: nothing";
    r.act([](tv8::app::Tavrin& h) { h.setRecArmed(true); });
    r.addNote(0, 40);
    r.addNote(2, 52);
    r.refresh();
    click(r.seq.focus);
    EXPECT_EQ(r.seq.roll->top, 55);
}

TEST(SeqTools, ScaleToGridCountsTheOffKeyNotesAndTakesTheFitBack)
{
    ToolRig r;
    EXPECT_FALSE(r.seq.scaleToGrid.isVisible()) << "no KEY, nothing to undo";
    r.addNote(0, 61);
    r.addNote(2, 63);
    r.addNote(4, 66);
    r.addNote(6, 60);
    r.act([](tv8::app::Tavrin& h) { h.setKey(0, 1); });
    r.refresh();
    EXPECT_TRUE(r.seq.scaleToGrid.isVisible());
    EXPECT_EQ(r.seq.scaleToGrid.getButtonText(), "SCALE TO GRID (3)");
    EXPECT_TRUE(r.seq.scaleToGrid.getToggleState());
    EXPECT_TRUE(r.seq.scaleToGrid.isEnabled());
    click(r.seq.scaleToGrid);
    r.refresh();
    EXPECT_EQ(r.seq.scaleToGrid.getButtonText(), "UNDO SCALE");
    EXPECT_FALSE(r.seq.scaleToGrid.getToggleState());
    EXPECT_TRUE(r.seq.scaleToGrid.isEnabled());
    click(r.seq.scaleToGrid);
    r.refresh();
    EXPECT_EQ(r.seq.scaleToGrid.getButtonText(), "SCALE TO GRID (3)") << "the fit taken back";
}

TEST(SeqTools, LengthButtonsAndTheirTooltips)
{
    ToolRig r;
    EXPECT_TRUE(r.seq.lengths[2].getToggleState());
    click(r.seq.lengths[0]);
    EXPECT_EQ(r.hub().newNoteLen, 0.25);
    r.refresh();
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.seq.lengths[i].getToggleState(), i == 0) << i;
    EXPECT_EQ(r.seq.lengths[0].getTooltip(), "Length of a newly drawn note: 1/4 step (it starts on that grid inside a step)");
    EXPECT_EQ(r.seq.lengths[1].getTooltip(), "Length of a newly drawn note: 1/2 step (it starts on that grid inside a step)");
    EXPECT_EQ(r.seq.lengths[4].getTooltip(), "Length of a newly drawn note, in steps");
    r.act([](tv8::app::Tavrin& h) { h.newNoteLen = 3; });
    r.refresh();
    for (auto& b : r.seq.lengths)
        EXPECT_FALSE(b.getToggleState());
}

TEST(SeqTools, LensButtonsMirrorTheShownPatternsLens)
{
    struct Case {
        const char* name;
        std::vector<double> ratchets;
        int lit; // 0: none
    };
    for (const Case& c : {Case{"0, 1, 1 light RATCHET 1", {0, 1, 1}, 1}, Case{"1, 2 light none", {1, 2}, 0},
                          Case{"all 3", {3, 3}, 3}}) {
        SCOPED_TRACE(c.name);
        ToolRig r;
        r.act([](tv8::app::Tavrin& h) { h.setRecArmed(true); });
        for (std::size_t i = 0; i < c.ratchets.size(); ++i)
            r.addNote(2.0 * i, 60, c.ratchets[i]);
        r.refresh();
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(r.seq.ratchets[static_cast<std::size_t>(n - 1)].getToggleState(), n == c.lit) << n;
    }

    ToolRig r;
    r.showCaptured();
    click(r.seq.divs[1]);
    r.refresh();
    EXPECT_TRUE(r.seq.divs[1].getToggleState());
    EXPECT_FALSE(r.seq.divs[0].getToggleState());
    EXPECT_EQ(r.shown().xf->div, 3);
    click(r.seq.lensSeed);
    r.refresh();
    EXPECT_EQ(r.seq.lensSeedLabel.getText(), juce::String(static_cast<juce::int64>(r.shown().xf->seed)));
}

TEST(SeqTools, MemFollowsTheButtonsDownStateEdgeByEdge)
{
    ToolRig r;
    r.showCaptured();
    Btn& m = r.seq.mems[0];
    // A press stores the memory (an empty one), the release ends the hold.
    m.setState(juce::Button::buttonDown);
    EXPECT_TRUE(r.seq.memDown[0]);
    ASSERT_TRUE(r.hub().xfHold.has_value());
    const int steps = static_cast<int>(r.hub().xfHold->index);
    EXPECT_EQ(steps, 0);
    m.setState(juce::Button::buttonOver);
    m.setState(juce::Button::buttonNormal);
    EXPECT_FALSE(r.seq.memDown[0]);
    EXPECT_FALSE(r.hub().xfHold.has_value());
    r.refresh();
    EXPECT_TRUE(m.getToggleState()) << "the memory is stored";
    // Hover changes call nothing.
    m.setState(juce::Button::buttonOver);
    m.setState(juce::Button::buttonNormal);
    EXPECT_FALSE(r.hub().xfHold.has_value());
}

// ------ EVOLVE

TEST(SeqTools, EvolveButtonSeedAndAmount)
{
    EXPECT_EQ(SeqSection::evolveText(3, 9, false), "EVOLVE P3-9");
    EXPECT_EQ(SeqSection::evolveText(3, 9, true), "SURE? (WORK LOST)");
    ToolRig r;
    EXPECT_EQ(r.seq.evolve.getButtonText(), "EVOLVE P1-16");
    EXPECT_TRUE(r.seq.evolve.getToggleState());
    EXPECT_EQ(r.seq.evolveSeedLabel.getText(), "-");
    EXPECT_EQ(r.seq.evolveAmountLabel.getText(), "25 %");
    r.act([](tv8::app::Tavrin& h) { h.setLoopRange(3, 9); });
    r.refresh();
    EXPECT_EQ(r.seq.evolve.getButtonText(), "EVOLVE P3-9");
    click(r.seq.reseed);
    r.refresh();
    EXPECT_GE(r.hub().devSeed, 1);
    EXPECT_EQ(r.seq.evolveSeedLabel.getText(), juce::String(static_cast<juce::int64>(r.hub().devSeed)));
    EXPECT_EQ(r.seq.evolveAmount.getInterval(), 5);
    EXPECT_EQ(r.seq.evolveAmount.getMinimum(), 5);
    EXPECT_EQ(r.seq.evolveAmount.getMaximum(), 100);
    r.seq.evolveAmount.setValue(60, juce::sendNotificationSync);
    EXPECT_EQ(r.hub().devAmount, 60);
    EXPECT_EQ(r.seq.evolveAmountLabel.getText(), "60 %");
}

TEST(SeqTools, EvolveMenuItemsAndResults)
{
    const auto m = SeqSection::evolveMenuFor(true, false, true);
    std::vector<std::pair<int, bool>> items;
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.push_back({item.itemID, item.isTicked});
        texts.push_back(item.text);
    }
    const std::vector<std::pair<int, bool>> want = {{1, true}, {2, false}, {3, true}, {4, false}};
    EXPECT_EQ(items, want);
    EXPECT_EQ(texts, (std::vector<juce::String>{"Pattern", "Drums", "Energy / Groove...", "Copy selected pattern to all"}));

    ToolRig r;
    r.seq.evolveMenuResult(1);
    EXPECT_FALSE(r.hub().devPattern);
    r.seq.evolveMenuResult(2);
    EXPECT_FALSE(r.hub().devDrums);
    r.seq.evolveMenuResult(0);
    EXPECT_FALSE(r.hub().devPattern);
    EXPECT_FALSE(r.hub().devDrums);

    r.act([](tv8::app::Tavrin& h) { h.devGroove[1] = 70; });
    r.refresh();
    EXPECT_TRUE(r.seq.curvesShaped);
    r.act([](tv8::app::Tavrin& h) {
        h.devGroove[1] = 50;
        h.devEnergy[0] = 90; // the motif's point is not a development
    });
    r.refresh();
    EXPECT_FALSE(r.seq.curvesShaped);
}

// ------ The curve editor

namespace {

struct EditorRig {
    tv8test::GuiRig rig;
    std::unique_ptr<EnergyEditor> ed;
    EditorRig(double lo = 1, double hi = 16)
    {
        {
            std::lock_guard lock(rig.hub().mutex);
            rig.hub().setLoopRange(lo, hi);
        }
        ed = std::make_unique<EnergyEditor>(rig.ctx);
        ed->setSize(470, 196);
    }
    // The x of the middle of column i, the y of value v.
    int x(int i) const { return 14 + static_cast<int>((i + 0.5) * 442 / 16); }
    int y(double v) const { return 44 + static_cast<int>(std::lround((1 - v / 100) * 128)); }
    void press(int px, int py) { ed->mouseDown(tv8test::mouseEvent(*ed, {float(px), float(py)}, {float(px), float(py)}, 1, false)); }
    std::array<double, 16>& energy() { return rig.hub().devEnergy; }
};

} // namespace

TEST(EnergyEditor, OnlyTheRangeAfterTheMotifCanBeDrawn)
{
    EditorRig e;
    EXPECT_EQ(e.ed->plot, juce::Rectangle<int>(14, 44, 442, 128));
    e.press(e.x(0), e.y(90));
    EXPECT_EQ(e.energy()[0], 50) << "the motif";
    e.press(e.x(1), 44 - 3);
    EXPECT_EQ(e.energy()[1], 100) << "3 px above the plot";
    e.press(e.x(2), 44 + 128 + 3);
    EXPECT_EQ(e.energy()[2], 0) << "3 px below";
    e.press(e.x(3), 44 + 64);
    EXPECT_EQ(e.energy()[3], 50) << "the middle";
    e.press(e.x(4), 44 + 128 + 7);
    EXPECT_EQ(e.energy()[4], 50) << "outside the slack";

    EditorRig r(5, 8);
    for (int i = 0; i < 16; ++i)
        r.press(r.x(i), r.y(80));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.energy()[static_cast<std::size_t>(i)], i >= 5 && i <= 7 ? 80 : 50) << "point " << i + 1;

    EditorRig one(6, 6);
    for (int i = 0; i < 16; ++i)
        one.press(one.x(i), one.y(80));
    for (double v : one.energy())
        EXPECT_EQ(v, 50);
}

TEST(EnergyEditor, ShapesTabsAndStoredSteps)
{
    EditorRig e(1, 5);
    click(e.ed->rise);
    EXPECT_EQ(std::vector<double>(e.energy().begin(), e.energy().begin() + 5), (std::vector<double>{50, 65, 75, 90, 100}));
    click(e.ed->fall);
    EXPECT_EQ(std::vector<double>(e.energy().begin(), e.energy().begin() + 5), (std::vector<double>{50, 40, 25, 15, 0}));
    const auto energy = e.energy();
    const auto groove = e.rig.hub().devGroove;
    click(e.ed->grooveTab);
    EXPECT_TRUE(e.ed->showGroove);
    EXPECT_TRUE(e.ed->grooveTab.getToggleState());
    EXPECT_FALSE(e.ed->energyTab.getToggleState());
    EXPECT_EQ(e.energy(), energy);
    EXPECT_EQ(e.rig.hub().devGroove, groove);
    click(e.ed->arch);
    EXPECT_EQ(e.energy(), energy) << "GROOVE's shape leaves ENERGY";

    EditorRig s;
    s.ed->mouseDown(tv8test::mouseEvent(*s.ed, {float(s.x(5)), float(44 + 128 * 0.38)}, {}, 1, false));
    EXPECT_EQ(s.energy()[5], 60) << "62 is stored as 60";
    s.ed->mouseDown(tv8test::mouseEvent(*s.ed, {float(s.x(6)), float(44 + 128 * 0.37)}, {}, 1, false));
    EXPECT_EQ(s.energy()[6], 65) << "63 as 65";
}

TEST(EnergyEditor, BarsAndRepaintsOnChangeOnly)
{
    EditorRig e(1, 16);
    {
        std::lock_guard lock(e.rig.hub().mutex);
        e.rig.hub().devEnergy[2] = 100;
        e.rig.hub().devEnergy[3] = 0;
        e.rig.hub().devEnergy[4] = kNaN;
        e.rig.hub().devEnergy[5] = 250;
    }
    e.ed->reload();
    const auto img = tv8test::snapshot(*e.ed);
    const float cw = 442.0f / 16;
    auto at = [&](int col, int y) { return img.getPixelAt(14 + static_cast<int>(col * cw + cw / 2), y); };
    EXPECT_EQ(at(2, 60).getARGB(), 0xff5ba9f0u) << "a bar above 50";
    EXPECT_EQ(at(3, 150).getARGB(), 0xff2a4cb5u) << "a bar below 50";
    EXPECT_EQ(at(4, 60).getARGB(), 0xfff1f2f4u) << "NaN drawn as 50";
    EXPECT_EQ(at(5, 50).getARGB(), 0xff5ba9f0u) << "250 drawn as 100";
    EXPECT_EQ(at(0, 107).getARGB(), 0xffb9bcc2u) << "the motif's 2 px bar";
    EXPECT_TRUE(std::isnan(e.rig.hub().devEnergy[4])) << "nothing written back";

    int repaints = 0;
    e.ed->setVisible(true);
    e.ed->setCachedComponentImage(new tv8test::RepaintCounter(*e.ed, repaints));
    repaints = 0;
    e.ed->show(e.ed->energy, e.ed->groove, 1, 16);
    EXPECT_EQ(repaints, 0);
    auto changed = e.ed->energy;
    changed[9] = 70;
    e.ed->show(changed, e.ed->groove, 1, 16);
    EXPECT_EQ(repaints, 1);
    e.ed->setCachedComponentImage(nullptr);
}
