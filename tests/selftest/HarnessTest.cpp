// The self-test's harness functions: what the synthetic click and drag deliver, the searches'
// order and visibility rules, the snapshot file and the locked hub access.
#include <gtest/gtest.h>

#include "app/transport/Tempo.h"
#include "gui/Display.h"
#include "gui/GuiRig.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Widgets.h"
#include "selftest/Harness.h"

using namespace tv8::selftest;
using tv8test::GuiRig;

namespace {

// Records every mouse event it is given.
struct Recorder : juce::Component {
    // Recorder logs the kind, position, raw modifier flags, click count and drag state of every
    // mouse event it receives, so the tests can check what the harness's mouse and drag send.
    // Other tests check that findButton searches depth-first and only returns showing buttons,
    // while findNamed and findKnob also return hidden components. snap writes a whole or cropped
    // PNG and fails quietly when its folder cannot be made. GuiRig's ctx.read runs a function
    // under the hub's mutex, leaves the dirty flag alone and releases the lock even when the
    // function throws.
    struct Seen {
        std::string kind;
        juce::Point<float> at;
        int mods;
        int clicks;
        bool dragged;
    };
    std::vector<Seen> seen;
    void note(const char* kind, const juce::MouseEvent& e)
    {
        seen.push_back({kind, e.position, e.mods.getRawFlags(), e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown()});
    }
    void mouseDown(const juce::MouseEvent& e) override { note("down", e); }
    void mouseDrag(const juce::MouseEvent& e) override { note("drag", e); }
    void mouseUp(const juce::MouseEvent& e) override { note("up", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { note("double", e); }
};

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

} // namespace

TEST(Harness, MouseSendsOneButtonAndAReleaseWithoutButtons)
{
    Recorder r;
    r.setSize(100, 100);
    // With the third argument true, the press carries the right button and one click, and the
    // release carries no buttons at the same point.
    mouse(r, {10, 20}, true, false);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].kind, "down");
    EXPECT_EQ(r.seen[0].mods, kRight);
    EXPECT_EQ(r.seen[0].clicks, 1);
    EXPECT_EQ(r.seen[1].kind, "up");
    EXPECT_EQ(r.seen[1].mods, 0);
    EXPECT_EQ(r.seen[1].at, juce::Point<float>(10, 20));

    r.seen.clear();
    // With the fourth argument true, the press reports two clicks and a double-click event
    // follows, but the release reports one click.
    mouse(r, {5, 6}, false, true);
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[0].kind, "down");
    EXPECT_EQ(r.seen[0].mods, kLeft);
    EXPECT_EQ(r.seen[0].clicks, 2);
    EXPECT_EQ(r.seen[1].kind, "double");
    EXPECT_EQ(r.seen[1].clicks, 2);
    EXPECT_EQ(r.seen[2].kind, "up");
    EXPECT_EQ(r.seen[2].clicks, 1);
    EXPECT_EQ(r.seen[2].mods, 0);
}

TEST(Harness, DragSendsThePressFourMovesAndTheRelease)
{
    Recorder r;
    r.setSize(200, 200);
    drag(r, {10, 10}, {90, 50});
    // The moves split the path into four equal steps: (90 - 10) / 4 = 20 along x and (50 - 10) / 4
    // = 10 along y.
    const std::vector<std::pair<std::string, juce::Point<float>>> want = {
        {"down", {10, 10}}, {"drag", {30, 20}}, {"drag", {50, 30}}, {"drag", {70, 40}}, {"drag", {90, 50}}, {"up", {90, 50}}};
    ASSERT_EQ(r.seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.seen[i].kind, want[i].first);
        EXPECT_EQ(r.seen[i].at, want[i].second);
        // Every event except the release carries the left button, and every event except the press
        // reports a drag.
        EXPECT_EQ(r.seen[i].mods, i + 1 < want.size() ? kLeft : 0);
        EXPECT_EQ(r.seen[i].dragged, i > 0);
    }
}

TEST(Harness, SearchesGoDepthFirstAndOnlyButtonsMustBeShowing)
{
    TV8_NEEDS_DISPLAY("a showing button needs a window");
    juce::Component root, hiddenParent, shownParent;
    tv8::gui::Btn inHidden("GO", tv8::gui::Tone::Neutral, 10), hidden("GO", tv8::gui::Tone::Neutral, 10),
        first("GO", tv8::gui::Tone::Neutral, 10), second("GO", tv8::gui::Tone::Neutral, 10);
    root.setSize(300, 300);
    root.addAndMakeVisible(hiddenParent);
    hiddenParent.setVisible(false);
    hiddenParent.addAndMakeVisible(inHidden);
    root.addChildComponent(hidden);
    root.addAndMakeVisible(shownParent);
    shownParent.addAndMakeVisible(first);
    root.addAndMakeVisible(second);
    for (auto* c : {&hiddenParent, &shownParent, static_cast<juce::Component*>(&inHidden),
                    static_cast<juce::Component*>(&hidden), static_cast<juce::Component*>(&first),
                    static_cast<juce::Component*>(&second)})
        c->setSize(50, 20);
    hidden.setName("needle");
    root.addToDesktop(0);
    root.setVisible(true);

    // inHidden lies under a hidden parent and hidden is not visible, so the first showing match is
    // first, found inside shownParent before second. The text match is case-sensitive.
    EXPECT_EQ(findButton(root, "GO"), &first);
    EXPECT_EQ(findButton(root, "go"), nullptr);
    // findNamed returns a component that is not visible, because only the button search requires
    // showing.
    EXPECT_EQ(findNamed(root, "needle"), &hidden);
    EXPECT_EQ(findNamed(root, "nothing"), nullptr);
    root.removeFromDesktop();
    EXPECT_EQ(findButton(root, "GO"), nullptr); // nothing shows off the desktop

    GuiRig rig;
    tv8::gui::KnobView knob(rig.ctx, "knobTempo", "TEMPO", {});
    knob.setVisible(false);
    hiddenParent.addChildComponent(knob);
    // findKnob returns a hidden knob under a hidden parent.
    EXPECT_EQ(findKnob(root, "knobTempo"), &knob);
    EXPECT_EQ(findKnob(root, "knobNone"), nullptr);
    hiddenParent.removeChildComponent(&knob);
}

TEST(Harness, SnapWritesThePngAndLockedHoldsTheHub)
{
    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    juce::Component c;
    c.setSize(40, 30);
    // An empty rectangle captures the whole 40 by 30 component, while a given rectangle crops the
    // image to its own size.
    snap(dir, "whole.png", c, {});
    snap(dir, "part.png", c, {10, 10, 5, 7});
    auto size = [&](const char* name) {
        const auto img = juce::ImageFileFormat::loadFrom(dir.getChildFile(name));
        return std::make_pair(img.getWidth(), img.getHeight());
    };
    EXPECT_EQ(size("whole.png"), std::make_pair(40, 30));
    EXPECT_EQ(size("part.png"), std::make_pair(5, 7));
    // A folder that cannot be made leaves no file and throws nothing.
    snap(dir.getChildFile("part.png").getChildFile("sub"), "x.png", c, {});
    EXPECT_FALSE(dir.getChildFile("part.png").getChildFile("sub").getChildFile("x.png").exists());
    dir.deleteRecursively();

    GuiRig rig;
    // Clearing the dirty flag first means the later check proves that read did not set it.
    rig.takeDirty();
    const double bpm = rig.ctx.read([](tv8::app::Tavrin& hub) { return hub.tempo().bpm(); });
    EXPECT_EQ(bpm, 120);
    EXPECT_FALSE(rig.hooks.dirty.load());
    EXPECT_THROW(rig.ctx.read([](tv8::app::Tavrin&) -> int { throw std::runtime_error("x"); }), std::runtime_error);
    // try_lock succeeds only if read released the mutex when the function threw.
    EXPECT_TRUE(rig.hub().mutex.try_lock()); // released after the throw
    rig.hub().mutex.unlock();
}
