// The generator overlay on a hub with an idea, opened and generated with the rig's fixed
// seed: visibility, the category buttons, the enabled commands and the status line, the
// layout, the cards by pixel probes, the mouse, bad similarities and long lists, and a
// picture to look at. Nothing of the main view holds an overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "GuiRig.h"
#include "app/base/Tavrin.h"
#include "app/gen/Gen.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/gen/GenOverlay.h"

using namespace tv8::gui;
using tv8test::GuiRig;

namespace {

// A GuiRig with a GenOverlay on its context; the default 1000 by 680 is the design size the layout
// test measures.
struct OverlayRig {
    GuiRig rig;
    // Declared after rig, so rig and its ctx are built before the overlay that takes them.
    GenOverlay overlay{rig.ctx};

    explicit OverlayRig(int w = 1000, int h = 680) { overlay.setBounds(0, 0, w, h); }
    tv8::app::Tavrin& hub() { return rig.hub(); }

    // A bass line in bars 1-2 and a kick; the generator opened, optionally generated.
    void open(bool generate, bool withIdea = true)
    {
        // Everything here, the refresh included, happens under the hub's mutex; every slot gets a
        // fresh set first, so nothing from before the open is left.
        std::lock_guard lock(hub().mutex);
        for (auto& s : hub().slots)
            s.song = tv8::model::freshSet();
        if (withIdea)
            for (std::size_t b = 0; b < 2; ++b) {
                auto& p = *hub().slots[0].song[b];
                p.part.usesNotes = true;
                p.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{0, 4, 36, 0.8}));
                p.part.notes.push_back(std::make_shared<tv8::model::Note>(tv8::model::Note{8, 4, 43, 0.8}));
                tv8::model::ensureDrumLane(p.drums, 0).pattern[0] = true;
            }
        // Opening, and generating if asked, come before the refresh so the overlay reads the hub
        // as it now is.
        hub().gen().genOpen();
        if (generate)
            hub().gen().genGo();
        overlay.refresh(hub());
    }
    void refresh()
    {
        std::lock_guard lock(hub().mutex);
        overlay.refresh(hub());
    }
    // Changes the hub and refreshes the overlay under one lock, so the overlay never sees a half
    // change.
    template <typename F>
    void onHub(F&& f)
    {
        std::lock_guard lock(hub().mutex);
        f(hub());
        overlay.refresh(hub());
    }
    // Only the overlay's own paint, over a white fill, which is why backdrop() is worked out over
    // white.
    juce::Image picture()
    {
        juce::Image img(juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(img);
        g.fillAll(juce::Colours::white);
        overlay.paint(g);
        return img;
    }
    void press(juce::Point<int> p, int clicks = 1)
    {
        // The same point serves as both positions of the event, with the given click count.
        overlay.mouseDown(tv8test::mouseEvent(overlay, p.toFloat(), p.toFloat(), clicks, false));
    }
};

// Within 3 per channel: the software renderer rounds blends.
bool near(juce::Colour a, juce::Colour b)
{
    // Alpha is not compared, only the three colour channels.
    return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3
           && std::abs(a.getBlue() - b.getBlue()) <= 3;
}

// The colour the 0.55 black backdrop gives over white.
juce::Colour backdrop()
{
    // Each channel comes out near 255 × 0.45, about 115.
    return juce::Colours::white.overlaidWith(juce::Colours::black.withAlpha(0.55f));
}

} // namespace

TEST(GenOverlay, VisibilityFollowsTheOpenFlag)
{
    OverlayRig r;
    r.refresh();
    EXPECT_FALSE(r.overlay.isVisible());
    // A refresh of the closed overlay builds no category buttons.
    EXPECT_TRUE(r.overlay.catButtons.empty()); // closed: nothing else happened
    r.open(false);
    EXPECT_TRUE(r.overlay.isVisible());
    EXPECT_EQ(r.overlay.catButtons.size(), 6u);
    // The click arrives through the message loop, so the pump lets it reach the hub.
    r.overlay.close.triggerClick();
    tv8test::pump(5);
    {
        std::lock_guard lock(r.hub().mutex);
        EXPECT_FALSE(r.hub().gen().isOpen());
    }
    // Closing marks the rig dirty, which takeDirty reports and clears.
    EXPECT_TRUE(r.rig.takeDirty());
    EXPECT_TRUE(r.overlay.isVisible()); // until the next refresh
    r.refresh();
    EXPECT_FALSE(r.overlay.isVisible());
}

TEST(GenOverlay, CategoryButtonsFollowTheView)
{
    OverlayRig r;
    r.open(false);
    ASSERT_EQ(r.overlay.catButtons.size(), 6u);
    // Raw pointers, to check after a refresh that the buttons are reused, not rebuilt.
    std::vector<Btn*> first;
    for (auto& b : r.overlay.catButtons)
        first.push_back(b.get());
    const char* labels[6] = {"BASS", "CHORDS", "MELODY", "PAD", "PERC", "DRUMS"};
    // The idea has bass and drums (unticked, "Has material"); the rest start ticked.
    const bool has[6] = {true, false, false, false, false, true};
    for (std::size_t i = 0; i < 6; ++i) {
        Btn& b = *r.overlay.catButtons[i];
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(b.getButtonText(), labels[i]);
        EXPECT_EQ(props::integer(b, "tone"), static_cast<int>(Tone::Green));
        EXPECT_EQ(props::number(b, "fontSize", 0), 11.0);
        // Ticked is the opposite of having material: bass and drums start unticked.
        EXPECT_EQ(b.getToggleState(), !has[i]);
        EXPECT_TRUE(b.isEnabled());
        EXPECT_EQ(b.getTooltip(), has[i] ? "Has material in the slots" : "Nothing to work from");
    }
    r.refresh();
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.overlay.catButtons[i].get(), first[i]); // the same objects

    // A click flips the tick the view last read, whatever the button shows.
    r.overlay.catButtons[1]->setToggleState(false, juce::dontSendNotification);
    r.overlay.catButtons[1]->triggerClick();
    tv8test::pump(5);
    {
        std::lock_guard lock(r.hub().mutex);
        // The view had chords ticked and the button showed unticked; the click still set chords to
        // false, the flip of the view's value.
        EXPECT_FALSE(r.hub().gen().dev().at("chords"));
    }
    r.refresh();
    EXPECT_FALSE(r.overlay.catButtons[1]->getToggleState());
    // Bass started unticked, so this click ticks it, and the refresh shows it.
    r.overlay.catButtons[0]->triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_TRUE(r.overlay.catButtons[0]->getToggleState());

    // An empty idea: every category disabled, and a click on one reaches nothing.
    OverlayRig e;
    e.open(false, false);
    for (auto& b : e.overlay.catButtons)
        EXPECT_FALSE(b->isEnabled());
    e.rig.takeDirty();
    // clickAt reports that nothing took the click, and the rig stays clean.
    EXPECT_FALSE(tv8test::clickAt(e.overlay, e.overlay.catButtons[0]->getBounds().getCentre()));
    EXPECT_FALSE(e.rig.takeDirty());
}

TEST(GenOverlay, CommandsAndTheStatusLine)
{
    OverlayRig r;
    // An empty idea: generate, undo and convert all disabled and the status in red.
    r.open(false, false);
    EXPECT_FALSE(r.overlay.generate.isEnabled());
    EXPECT_FALSE(r.overlay.undo.isEnabled());
    EXPECT_FALSE(r.overlay.convert.isEnabled());
    EXPECT_EQ(r.overlay.status.getText(),
              juce::String::fromUTF8("Nothing to develop yet \xE2\x80\x94 make an idea in Tavrin first."));
    EXPECT_EQ(r.overlay.status.findColour(juce::Label::textColourId), col::red);

    r.open(false);
    EXPECT_TRUE(r.overlay.generate.isEnabled());
    EXPECT_FALSE(r.overlay.convert.isEnabled()); // nothing selected yet
    EXPECT_EQ(r.overlay.status.findColour(juce::Label::textColourId), col::dim);
    EXPECT_TRUE(r.overlay.status.getText().startsWith("Your idea: P1"));

    // Generating enables convert, sets a status starting "Key " and fills eight variations.
    r.overlay.generate.triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_TRUE(r.overlay.convert.isEnabled());
    EXPECT_TRUE(r.overlay.status.getText().startsWith("Key "));
    EXPECT_EQ(r.overlay.view.vars.size(), 8u);

    r.overlay.playSeed.triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_TRUE(r.overlay.playSeed.getToggleState());
    r.onHub([](tv8::app::Tavrin& h) { h.gen().genPaint(false); });
    r.overlay.stop.triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_FALSE(r.overlay.playSeed.getToggleState());

    // Convert enables undo; undo then disables it again and says what it went back from.
    r.overlay.convert.triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_TRUE(r.overlay.undo.isEnabled());
    EXPECT_TRUE(r.overlay.status.getText().startsWith("Variation 1 is now ORIGINAL"));
    r.overlay.undo.triggerClick();
    tv8test::pump(5);
    r.refresh();
    EXPECT_FALSE(r.overlay.undo.isEnabled());
    EXPECT_EQ(r.overlay.status.getText(), "Back to how it was before CONVERT.");
}

TEST(GenOverlay, LayoutAtTheDesignSizeAndSqueezed)
{
    OverlayRig r;
    r.open(false);
    auto& o = r.overlay;
    // 20 px in from each side of the 1000 by 680 overlay.
    EXPECT_EQ(o.panel, juce::Rectangle<int>(20, 20, 960, 640));
    // Buttons 110 wide on a 116 step, a 6 px gap: button 5 spans 618 to 728.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(o.catButtons[static_cast<std::size_t>(i)]->getBounds(),
                  juce::Rectangle<int>(38 + 116 * i, 68, 110, 30)) << i;
    EXPECT_EQ(o.valence.getBounds(), juce::Rectangle<int>(38, 108, 420, 26));
    EXPECT_EQ(o.energy.getBounds(), juce::Rectangle<int>(38, 138, 420, 26));
    EXPECT_EQ(o.generate.getBounds(), juce::Rectangle<int>(38, 174, 130, 32));
    EXPECT_EQ(o.playSeed.getBounds(), juce::Rectangle<int>(172, 174, 100, 32));
    EXPECT_EQ(o.stop.getBounds(), juce::Rectangle<int>(276, 174, 80, 32));
    EXPECT_EQ(o.convert.getBounds(), juce::Rectangle<int>(384, 174, 110, 32));
    EXPECT_EQ(o.undo.getBounds(), juce::Rectangle<int>(498, 174, 80, 32));
    EXPECT_EQ(o.close.getBounds(), juce::Rectangle<int>(882, 174, 80, 32));
    EXPECT_EQ(o.status.getBounds(), juce::Rectangle<int>(38, 212, 924, 20));
    // The list runs from 240 down to 642, 18 px above the panel's bottom at 660.
    EXPECT_EQ(o.list, juce::Rectangle<int>(38, 240, 924, 402));

    // Too low for every band: each takes what is left, nothing is negative.
    for (int h : {300, 250, 100, 30}) {
        SCOPED_TRACE(h);
        o.setBounds(0, 0, 1000, h);
        EXPECT_GE(o.list.getHeight(), 0);
        EXPECT_GE(o.status.getHeight(), 0);
        EXPECT_LE(o.list.getBottom(), std::max(o.panel.getBottom(), o.list.getY()));
    }
    o.setBounds(0, 0, 1000, 250);
    // At 250 high both the list and the status have no room left; at 300 the list gets 22 px.
    EXPECT_EQ(o.list.getHeight(), 0);
    EXPECT_EQ(o.status.getHeight(), 0);
    o.setBounds(0, 0, 1000, 300);
    EXPECT_EQ(o.list.getHeight(), 22);
}

TEST(GenOverlay, CardsInRowsOfFour)
{
    const juce::Rectangle<int> list(38, 240, 924, 402);
    const auto five = GenOverlay::cardsFor(5, list);
    ASSERT_EQ(five.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(five[static_cast<std::size_t>(i)].getY(), 240);
    EXPECT_EQ(five[4].getX(), 38);
    EXPECT_EQ(five[4].getY(), 240 + 110 + 8);
    // Four cards and three 8 px gaps fill 924: (924 − 24) / 4 = 225 each, and the second row
    // starts at 240 + 110 + 8 = 358.
    EXPECT_EQ(five[0].getWidth(), (924 - 32 + 8) / 4);
    EXPECT_EQ(five[0].getHeight(), 110);
    const auto eight = GenOverlay::cardsFor(8, list);
    EXPECT_EQ(eight[7].getY(), eight[4].getY());
    EXPECT_GT(eight[4].getY(), eight[3].getY());
    // Zero cards give an empty list.
    EXPECT_TRUE(GenOverlay::cardsFor(0, list).empty());

    // Long lists: still four to a row, and no card outside the list.
    for (int n : {49, 60, 400}) {
        SCOPED_TRACE(n);
        const auto cells = GenOverlay::cardsFor(n, list);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(cells[4].getX(), cells[0].getX());
        for (const auto& c : cells)
            EXPECT_TRUE(c.isEmpty() || list.contains(c));
    }

    tv8::app::Gen::GenView::Var v;
    v.minor = true;
    // The number is one-based, with two spaces before the key.
    EXPECT_EQ(genCardTitle(0, v), "1  minor");
    v.minor = false;
    v.flipped = true;
    EXPECT_EQ(genCardTitle(1, v), "2  major  (flip)");
    // Card words are joined with " - ".
    EXPECT_EQ(genCardWords({"Bass: octaves", "Pad: held"}), "Bass: octaves - Pad: held");
}

TEST(GenOverlay, CardsBySelectionPlayAndSimilarity)
{
    OverlayRig r;
    r.open(true);
    auto& o = r.overlay;
    ASSERT_EQ(o.view.vars.size(), 8u);
    // Card 2 selected, card 5 playing; similarities set to known values for the bars.
    o.view.selected = 2;
    o.view.playing = 5;
    // NaN, 1.7 and −0.3 test the bar's limits; card 6 is then marked unknown though its value is
    // 0.
    const double sims[8] = {1.0, 0.5, 0.25, std::nan(""), 1.7, -0.3, 0.0, 0.75};
    for (std::size_t i = 0; i < 8; ++i) {
        o.view.vars[i].simKnown = true;
        o.view.vars[i].sim = sims[i];
    }
    o.view.vars[6].simKnown = false;
    const auto img = r.picture();
    ASSERT_EQ(o.cells.size(), 8u);
    auto at = [&](juce::Point<int> p) { return img.getPixelAt(p.x, p.y); };

    // Outside the panel is the dimmed backdrop; the panel's lower strip is raised.
    EXPECT_TRUE(near(at({5, 5}), backdrop()));
    EXPECT_TRUE(near(at({o.panel.getX() + 30, o.panel.getBottom() - 5}), col::raised));
    // A point 8 px below a card's centre, 4 px in from its right edge, shows the fill: raised2 for
    // a plain card, accentDim for the selected card 2.
    const auto inner = [&](int i) { return o.cells[static_cast<std::size_t>(i)].getCentre().translated(0, 8); };
    EXPECT_TRUE(near(at(inner(0).withX(o.cells[0].getRight() - 4)), col::raised2));
    EXPECT_TRUE(near(at(inner(2).withX(o.cells[2].getRight() - 4)), col::accentDim));
    // Outlines: the selected card's in accent, the playing one's 2 px green, others line.
    auto edge = [&](int i, int inset) {
        const auto& c = o.cells[static_cast<std::size_t>(i)];
        return at({c.getCentreX(), c.getY() + inset});
    };
    EXPECT_TRUE(near(edge(2, 0), col::accent));
    EXPECT_TRUE(near(edge(5, 0), col::green));
    // 2 px centred on the inset line: the second row is half covered, still clearly green.
    EXPECT_GT(edge(5, 1).getGreen(), 0x60);
    // A plain card: the line colour on its top row, the fill one row inside.
    EXPECT_TRUE(near(edge(0, 1), col::raised2));
    EXPECT_TRUE(near(edge(0, 0), col::line));

    // The bars: (width - 20) × similarity long, limited to 0..1; NaN and unknown give none.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto& c = o.cells[static_cast<std::size_t>(i)];
        const int y = c.getBottom() - 9;
        const double s = (i == 3 || i == 6) ? 0 : std::clamp(sims[i], 0.0, 1.0);
        const int len = static_cast<int>(std::floor(s * (c.getWidth() - 20)));
        const juce::Colour under = i == 2 ? col::accentDim : col::raised2;
        const juce::Colour ink = under.overlaidWith(col::accent.withAlpha(0.7f));
        // The ink probe sits 2 px inside the end, so bars of 2 px or less get only the background
        // check.
        if (len > 2) {
            EXPECT_TRUE(near(at({c.getX() + 10 + len - 2, y}), ink));
        }
        // One pixel past the bar's end, on its row and 3 px above, the card's own fill shows.
        EXPECT_TRUE(near(at({c.getX() + 10 + len + 1, y}), under));
        EXPECT_TRUE(near(at({c.getX() + 10 + len + 1, y - 3}), under)); // 3 px high
    }
    // The footer under the cards.
    EXPECT_TRUE(tv8test::anyInk(img, {o.list.getX(), o.panel.getBottom() - 26, 300, 16}, col::raised));

    // No variations: the hint in the list, no footer.
    OverlayRig e;
    // An idea but no generate, so no variations.
    e.open(false);
    const auto empty = e.picture();
    const auto& l = e.overlay.list;
    EXPECT_TRUE(tv8test::anyInk(empty, l.withSizeKeepingCentre(300, 20), col::raised));
    EXPECT_FALSE(tv8test::anyInk(empty, {l.getX(), e.overlay.panel.getBottom() - 26, 300, 16}, col::raised));
}

TEST(GenOverlay, MouseSelectsPlaysAndMovesTheMood)
{
    OverlayRig r;
    r.open(true);
    // A paint first, as in the card test, where cells are read after painting.
    r.picture();
    auto& o = r.overlay;
    auto state = [&] {
        std::lock_guard lock(r.hub().mutex);
        return std::make_pair(r.hub().gen().selected(), r.hub().gen().playing());
    };
    r.rig.takeDirty();
    // A single press selects card 3 and plays nothing.
    r.press(o.cells[3].getCentre());
    EXPECT_EQ(state(), std::make_pair(3, -1));
    EXPECT_TRUE(r.rig.takeDirty());
    // A double click both selects and plays card 6.
    o.mouseDoubleClick(tv8test::mouseEvent(o, o.cells[6].getCentre().toFloat(), o.cells[6].getCentre().toFloat(), 2, false));
    EXPECT_EQ(state(), std::make_pair(6, 6));
    EXPECT_TRUE(r.rig.takeDirty());

    // Outside the panel, and in it between the cards: nothing.
    for (juce::Point<int> p : {juce::Point<int>{5, 5}, juce::Point<int>{o.panel.getCentreX(), o.panel.getY() + 5},
                               o.cells[0].getTopRight().translated(4, 20)}) {
        r.press(p);
        o.mouseDoubleClick(tv8test::mouseEvent(o, p.toFloat(), p.toFloat(), 2, false));
        EXPECT_EQ(state(), std::make_pair(6, 6)) << p.toString();
        EXPECT_FALSE(r.rig.takeDirty());
    }

    // Synchronous notifications need no pump; slider values are hundredths, so 37 becomes 0.37 and
    // −50 becomes −0.5.
    o.valence.slider.setValue(37, juce::sendNotificationSync);
    o.energy.slider.setValue(-50, juce::sendNotificationSync);
    // The lock stays held to the end of the test.
    std::lock_guard lock(r.hub().mutex);
    EXPECT_DOUBLE_EQ(r.hub().gen().val(), 0.37);
    EXPECT_DOUBLE_EQ(r.hub().gen().en(), -0.5);
}

TEST(GenOverlay, APictureAfterGenerate)
{
    OverlayRig r;
    // The main view behind, as an owner would show the overlay; it also brings the look.
    TavrinView page(r.rig.runtime, r.rig.hooks, r.rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                    [] { return juce::String(); });
    // The page is painted first and the overlay over it, as it would sit above the main view.
    page.setBounds(0, 0, 1000, 680);
    r.open(true);
    // Double-clicking card 4 starts its preview, which the refresh then shows.
    r.overlay.mouseDoubleClick(tv8test::mouseEvent(r.overlay, r.overlay.cells[4].getCentre().toFloat(),
                                                   r.overlay.cells[4].getCentre().toFloat(), 2, false));
    r.refresh();
    EXPECT_EQ(r.overlay.view.playing, 4);
    // A click moves a playing preview with the selection, so the picture's other selected
    // card is set on the copy.
    r.overlay.view.selected = 1;
    // For a person to look at: build/tests/gen-overlay.png.
    juce::Image img(juce::Image::ARGB, 1000, 680, true, juce::SoftwareImageType());
    {
        juce::Graphics g(img);
        page.paintEntireComponent(g, true);
        r.overlay.paintEntireComponent(g, true);
    }
    // Written in the working directory; JUCE's FileOutputStream appends to an existing file, so
    // the old picture is deleted first.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("gen-overlay.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;
    EXPECT_TRUE(png.writeImageToStream(img, stream));
}

TEST(GenOverlay, TheMainViewHoldsNone)
{
    GuiRig rig;
    TavrinView view(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                    [] { return juce::String(); });
    std::function<int(juce::Component&)> count = [&](juce::Component& c) {
        // The bool counts 1 for a GenOverlay; the recursion adds every descendant's count.
        int n = dynamic_cast<GenOverlay*>(&c) != nullptr;
        for (auto* child : c.getChildren())
            n += count(*child);
        return n;
    };
    EXPECT_EQ(count(view), 0);
    std::lock_guard lock(rig.hub().mutex);
    // The hub's generator view is not open either.
    EXPECT_FALSE(rig.hub().gen().genView().open);
}
