// The arm layer over a main view on the desktop, with fixture controls until the real top
// bar knobs and pads exist: a pad with two ids, real KnobViews in a panel inside a viewport,
// a nested id, a hidden one and an id no parameter has. Which controls light up and where,
// the mouse checked on the hub, and paint probes.
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "app/automation/Automation.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/automation/ArmLayer.h"
#include "gui/widgets/Knobs.h"
#include "sounds/SlotSound.h"

using namespace tv8::gui;

namespace {

// Left-button modifier for press and drag events.
const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;

// Tags a plain component with the "autoId" property, plus "autoId2" when a second id is given.
juce::Component& withId(juce::Component& c, const std::string& id, const std::string& id2 = {})
{
    c.getProperties().set("autoId", juce::String(id));
    if (!id2.empty())
        c.getProperties().set("autoId2", juce::String(id2));
    return c;
}

// Owns a GuiRig and a TavrinView on the desktop, adds fixture controls to its top bar, opens the
// automation panel and arms the layer. It then drives ArmLayer with synthetic mouse events and
// reads lanes back from the hub.
struct ArmRig {
    tv8test::GuiRig rig;
    std::unique_ptr<TavrinView> view;
    // Top bar stand-in: a viewport 200 wide over a 400 wide panel of two knobs, the second
    // scrolled away; a nested id; a hidden control; a control no parameter has.
    juce::Viewport strip;
    juce::Component panel;
    std::unique_ptr<KnobView> feedback, wet;
    juce::Component nested, inner, hidden, unknown;
    // The pad card's TONE pad, with both axes.
    juce::Component& pad;
    // Ids of the first pad's two axes. Dropping the pad adds lanes in this X-then-Y order.
    const std::string padX = tv8::synths::padKnobId(0, false);
    const std::string padY = tv8::synths::padKnobId(0, true);

    ArmRig()
        : view(std::make_unique<TavrinView>(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; },
                                            [] { return 0.0f; }, [] { return juce::String(); })),
          pad(*view->pads->pads[0])
    {
        feedback = std::make_unique<KnobView>(rig.ctx, "knobDrumEchoFb", "FB", [](double v) { return juce::String(v); });
        wet = std::make_unique<KnobView>(rig.ctx, "knobDrumEchoWet", "WET", [](double v) { return juce::String(v); });
        panel.setSize(400, 50);
        panel.addAndMakeVisible(*feedback);
        panel.addAndMakeVisible(*wet);
        feedback->setBounds(10, 0, 50, 50);
        // wet sits at 300..350 in a 400-wide panel seen through a 200-wide viewport. At view
        // position 0 it is therefore out of sight.
        wet->setBounds(300, 0, 50, 50);
        // false means the viewport does not own panel, which is a member of the rig.
        strip.setViewedComponent(&panel, false);
        // Without scroll bars the whole 200 px width is the visible area.
        strip.setScrollBarsShown(false, false);
        strip.setBounds(300, 10, 200, 50);
        TopSection& top = *view->topBar;
        top.addAndMakeVisible(strip);
        withId(nested, "knobDrumEchoTone");
        withId(inner, "knobDrumEchoDiv");
        // inner has its own id inside nested. The layer lights only nested, and a hit on inner
        // returns nested.
        nested.addAndMakeVisible(inner);
        nested.setBounds(520, 10, 40, 40);
        inner.setBounds(5, 5, 20, 20);
        top.addAndMakeVisible(nested);
        withId(hidden, "knobDrumEchoWow");
        hidden.setBounds(570, 10, 20, 20);
        // Added but not made visible, so it is not lit.
        top.addChildComponent(hidden);
        withId(unknown, "knobNoSuchThing");
        unknown.setBounds(600, 10, 20, 20);
        top.addAndMakeVisible(unknown);

        // The view goes on the desktop, opens its automation panel, then arms; the tests expect an
        // open panel.
        view->setVisible(true);
        view->addToDesktop(0);
        view->setAutoOpen(true);
        view->setArmed(true);
    }
    ~ArmRig()
    {
        // Guarded so the view is only removed from the desktop when it exists.
        if (view)
            view->removeFromDesktop();
    }
    ArmLayer& layer() { return *view->armLayer; }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    // Centre of c converted into layer coordinates, where the mouse events are delivered.
    juce::Point<int> centreOf(juce::Component& c) { return layer().getLocalArea(&c, c.getLocalBounds()).getCentre(); }
    // Centre of the automation panel's area, which is the drop target.
    juce::Point<int> inPanel() { return view->autoArea().getCentre(); }
    std::vector<std::string> lanes()
    {
        // The hub's automation lanes are read under its mutex.
        std::lock_guard lock(hub().mutex);
        std::vector<std::string> out;
        for (const auto& l : hub().automation().lanes())
            out.push_back(l.param);
        return out;
    }
    // Where the last press happened. Drag and release report it as their down position.
    juce::Point<int> down;
    void press(juce::Point<int> p)
    {
        down = p;
        layer().mouseDown(tv8test::mouseEvent(layer(), p.toFloat(), p.toFloat(), 1, false, kLeft));
    }
    void drag(juce::Point<int> p)
    {
        layer().mouseDrag(tv8test::mouseEvent(layer(), p.toFloat(), down.toFloat(), 1, true, kLeft));
    }
    void release(juce::Point<int> p)
    {
        // The release counts as a drag only when it is away from the press point, and no button is
        // held.
        layer().mouseUp(tv8test::mouseEvent(layer(), p.toFloat(), down.toFloat(), 1, p != down, {}));
    }
    // Marks the hooks dirty and runs one timer tick, which is when the layer refreshes its set of
    // laned controls.
    void dirtyTick()
    {
        rig.hooks.dirty.store(true);
        view->timerCallback();
    }
    // The layer alone, over black.
    juce::Image picture()
    {
        juce::Image img(juce::Image::ARGB, layer().getWidth(), layer().getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(img);
        g.fillAll(juce::Colours::black);
        layer().paintEntireComponent(g, true);
        return img;
    }
};

} // namespace

// idOf gives "" for null. A KnobView gives its own id even with an "autoId" property set, and a
// plain component gives its property or "".
TEST(ArmLayer, IdsOfControls)
{
    tv8test::GuiRig rig;
    KnobView knob(rig.ctx, "knobTempo", "TEMPO", [](double v) { return juce::String(v); });
    juce::Component plain, tagged;
    withId(tagged, "knobPadToneX");
    knob.getProperties().set("autoId", "ignored");
    EXPECT_EQ(ArmLayer::idOf(nullptr), "");
    EXPECT_EQ(ArmLayer::idOf(&knob), "knobTempo");
    EXPECT_EQ(ArmLayer::idOf(&tagged), "knobPadToneX");
    EXPECT_EQ(ArmLayer::idOf(&plain), "");
}

TEST(ArmLayer, LitControlsTheirVisibleAreasAndHitAreas)
{
    TV8_NEEDS_DISPLAY("it opens a window");
    ArmRig r;
    ArmLayer& layer = r.layer();
    const auto& pads = r.view->pads->pads;
    const std::vector<juce::Component*> want = {r.feedback.get(), r.wet.get(), &r.nested,     pads[0].get(),
                                                pads[1].get(),    pads[2].get(), pads[3].get(),
                                                &r.view->globals->pitchBend,    &r.view->globals->modWheel};
    // Lit controls in order: top bar fixtures, the four pads, then bend and wheel.
    EXPECT_EQ(layer.knobs(), want) << "top bar, pads, bend, wheel; not the id inside an id, the hidden control or "
                                      "the id no parameter has";
    // The second knob is lit but scrolled out of its viewport.
    EXPECT_TRUE(layer.visibleArea(r.wet.get()).isEmpty());
    // The visible panel x range becomes 130..330, so only wet's first 30 px, from 300 to 330,
    // show.
    r.strip.setViewPosition(130, 0);
    EXPECT_EQ(layer.visibleArea(r.wet.get()), layer.getLocalArea(r.wet.get(), r.wet->getLocalBounds()).withWidth(30));
    r.strip.setViewPosition(0, 0);

    // A knob's hit area is its visible area; any other control's grows 3 px sideways, 6 up and down.
    const juce::Rectangle<int> knob = layer.visibleArea(r.feedback.get());
    EXPECT_EQ(layer.knobAt(knob.getTopLeft()), r.feedback.get());
    // A knob's hit area has no margin, so one pixel left of it misses.
    EXPECT_EQ(layer.knobAt(knob.getTopLeft().translated(-1, 0)), nullptr);
    const juce::Rectangle<int> padArea = layer.visibleArea(&r.pad);
    // A pad's hit area reaches 3 px sideways and 6 px up, but not 4 px or 7 px.
    EXPECT_EQ(layer.knobAt(padArea.getTopLeft().translated(-3, -6)), &r.pad);
    EXPECT_EQ(layer.knobAt(padArea.getTopLeft().translated(-4, 0)), nullptr);
    EXPECT_EQ(layer.knobAt(padArea.getTopLeft().translated(0, -7)), nullptr);
    // The bottom-right corner is one past the last pixel. Grown by 3 and 6, the last hit pixels
    // are 2 px right and 5 px below it.
    EXPECT_EQ(layer.knobAt(padArea.getBottomRight().translated(2, 5)), &r.pad);
    EXPECT_EQ(layer.knobAt(layer.visibleArea(&r.inner).getCentre()), &r.nested);

    // The page scrolled so the pad leaves the view: neither hit nor drawn.
    r.view->setSize(r.view->getWidth(), 300);
    r.view->viewport.setViewPosition(0, 1000);
    EXPECT_TRUE(layer.visibleArea(&r.pad).isEmpty());
    // The pad's old centre no longer hits anything.
    EXPECT_EQ(layer.knobAt(padArea.getCentre()), nullptr);
}

// Over the open panel the layer refuses hits, so clicks reach the panel beneath. Elsewhere it
// takes them.
TEST(ArmLayer, TheLayerLetsClicksThroughOnlyOverTheVisiblePanel)
{
    TV8_NEEDS_DISPLAY("it opens a window");
    ArmRig r;
    const juce::Point<int> p = r.inPanel();
    EXPECT_FALSE(r.layer().hitTest(p.x, p.y));
    EXPECT_TRUE(r.layer().hitTest(5, 5));
    juce::Component* under = r.view->getComponentAt(p);
    EXPECT_TRUE(under == r.view->autoPanel.get() || r.view->autoPanel->isParentOf(under));
    // With the panel closed and the view re-armed, the layer takes the panel point too.
    r.view->setAutoOpen(false);
    r.view->setArmed(true);
    EXPECT_TRUE(r.layer().hitTest(p.x, p.y));
}

TEST(ArmLayer, MouseChecksOnTheHub)
{
    TV8_NEEDS_DISPLAY("it opens a window");
    struct Case {
        const char* name;
        std::function<void(ArmRig&)> run;
    };
    const Case cases[] = {
        {"panel closed: a drag from the mod wheel leaves arm mode without a lane",
         [](ArmRig& r) {
             // Closes the panel, then arms again, since the rig arms with the panel open.
             r.view->setAutoOpen(false);
             r.view->setArmed(true);
             const auto from = r.centreOf(r.view->globals->modWheel);
             r.press(from);
             // The drag goes 40 right and 300 up from the wheel.
             r.drag(from + juce::Point<int>(40, -300));
             r.release(from + juce::Point<int>(40, -300));
             EXPECT_FALSE(r.view->armed);
             EXPECT_TRUE(r.lanes().empty());
         }},
        {"panel open: a pad dropped on it adds both lanes and stays armed",
         [](ArmRig& r) {
             r.press(r.centreOf(r.pad));
             r.drag(r.inPanel());
             r.release(r.inPanel());
             EXPECT_TRUE(r.view->armed);
             EXPECT_EQ(r.lanes(), (std::vector<std::string>{r.padX, r.padY}));
             EXPECT_EQ(r.layer().laned.count(r.padX), 0u) << "green only at the next dirty refresh";
             r.dirtyTick();
             EXPECT_EQ(r.layer().laned.count(r.padX), 1u);
             // Now it cannot be dragged.
             r.press(r.centreOf(r.pad));
             // A control that already has lanes cannot start a drag.
             EXPECT_EQ(r.layer().dragged.getComponent(), nullptr);
             EXPECT_TRUE(r.view->armed);
         }},
        {"a click within 4 px on a lit knob keeps arm mode and adds nothing",
         [](ArmRig& r) {
             const auto at = r.centreOf(*r.feedback);
             r.press(at);
             EXPECT_EQ(r.layer().dragged.getComponent(), r.feedback.get());
             // A 4 px drag does not count as moved. Releasing over the panel then adds nothing and
             // stays armed.
             r.drag(at + juce::Point<int>(4, 0));
             EXPECT_FALSE(r.layer().moved);
             r.release(r.inPanel());
             EXPECT_TRUE(r.view->armed);
             EXPECT_TRUE(r.lanes().empty());
         }},
        {"a click on empty space leaves arm mode",
         [](ArmRig& r) {
             // A press where no lit control is disarms and hides the layer.
             r.press({5, 700});
             EXPECT_FALSE(r.view->armed);
             EXPECT_FALSE(r.layer().isVisible());
         }},
        {"a drop released off the panel leaves arm mode",
         [](ArmRig& r) {
             const auto at = r.centreOf(*r.feedback);
             r.press(at);
             r.drag(at + juce::Point<int>(0, 30));
             // 30 px down counts as moved. Releasing away from the panel disarms without a lane.
             EXPECT_TRUE(r.layer().moved);
             r.release(at + juce::Point<int>(0, 30));
             EXPECT_FALSE(r.view->armed);
             EXPECT_TRUE(r.lanes().empty());
         }},
        {"an id the hub does not know is labelled with itself and adds nothing",
         [](ArmRig& r) {
             EXPECT_EQ(r.layer().labelOf("knobNoSuchThing"), "knobNoSuchThing");
             EXPECT_EQ(r.layer().labelOf("knobModWheel"), "PERF / MOD WHEEL");
             // Made draggable by hand so the drop reaches the hub. The hub adds no lane for an
             // unknown id.
             r.layer().automatable.insert("knobNoSuchThing");
             const auto at = r.centreOf(r.unknown);
             r.press(at);
             r.drag(r.inPanel());
             r.release(r.inPanel());
             EXPECT_TRUE(r.view->armed);
             EXPECT_TRUE(r.lanes().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig, so lanes and arm state do not carry over between cases.
        ArmRig r;
        c.run(r);
    }
}

TEST(ArmLayer, TheWheelScrollsThePage)
{
    TV8_NEEDS_DISPLAY("it opens a window");
    ArmRig r;
    // A 400 px high view leaves room to scroll.
    r.view->setSize(r.view->getWidth(), 400);
    const int before = r.view->viewport.getViewPositionY();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.5f;
    r.layer().mouseWheelMove(tv8test::mouseEvent(r.layer(), {100, 100}, {100, 100}, 0, false, {}), wheel);
    // The layer passes the wheel to the page. A negative deltaY moves the view down.
    EXPECT_GT(r.view->viewport.getViewPositionY(), before);
}

TEST(ArmLayer, PaintProbes)
{
    TV8_NEEDS_DISPLAY("it opens a window");
    ArmRig r;
    {
        // Adds a lane for nested's id under the hub mutex. The dirty tick after it lets the layer
        // pick up the lane and draw that control green.
        std::lock_guard lock(r.hub().mutex);
        r.hub().automation().addAutomationLane("knobDrumEchoTone");
    }
    r.dirtyTick();
    ArmLayer& layer = r.layer();
    // Loose colour tests, because outlines are blended over black rather than drawn in exact
    // colours.
    auto orangeish = [](juce::Colour c) { return c.getRed() > 60 && c.getRed() > c.getGreen() + 30; };
    auto greenish = [](juce::Colour c) { return c.getGreen() > 100 && c.getGreen() > c.getRed() + 40; };

    juce::Image img = r.picture();
    // A knob's outline is shrunk by 1 px: its edge line at 1 px inside, nothing 3 px outside.
    const juce::Rectangle<int> knob = layer.visibleArea(r.feedback.get());
    EXPECT_TRUE(orangeish(img.getPixelAt(knob.getCentreX(), knob.getY() + 1)));
    EXPECT_EQ(img.getPixelAt(knob.getCentreX(), knob.getY() - 3), juce::Colours::black);
    // Any other control's is grown by 3 px.
    const juce::Rectangle<int> pad = layer.visibleArea(&r.pad);
    // A pad's outline is grown by 3 px, so its line sits 3 px outside and 2 px inside is still
    // black.
    EXPECT_TRUE(orangeish(img.getPixelAt(pad.getCentreX(), pad.getY() - 3)));
    EXPECT_EQ(img.getPixelAt(pad.getCentreX(), pad.getY() + 2), juce::Colours::black);
    // A laned control in green.
    const juce::Rectangle<int> laned = layer.visibleArea(&r.nested);
    EXPECT_TRUE(greenish(img.getPixelAt(laned.getCentreX(), laned.getY() - 3)));
    // The drop target at 0.45, then 0.9 with a control dragged over it.
    const juce::Rectangle<int> panel = r.view->autoArea();
    const juce::Point<int> edge(panel.getCentreX(), panel.getY() + 1);
    const juce::Colour idle = img.getPixelAt(edge.x, edge.y);
    EXPECT_TRUE(orangeish(idle));
    r.press(pad.getCentre());
    r.drag(r.inPanel());
    img = r.picture();
    // With the pad dragged over the panel, the panel edge's red rises by more than 40.
    EXPECT_GT(img.getPixelAt(edge.x, edge.y).getRed(), idle.getRed() + 40);
    // The dragged outline thickens; the label sits at the pointer + (12, 8) in accentDim.
    EXPECT_EQ(img.getPixelAt(r.inPanel().x + 14, r.inPanel().y + 10), col::accentDim);
    // The drag label is the label of the pad's X axis id.
    EXPECT_EQ(layer.dragLabel, juce::String(layer.labelOf(r.padX)));

    // The picture to look at: the view with its lit controls, the drop frame and the label.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("arm-layer.png");
    // Deleted first, because the output stream appends to an existing file.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(stream.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE(png.writeImageToStream(r.view->createComponentSnapshot(r.view->getLocalBounds()), stream));
    // Ends the drag only after the snapshot, so the snapshot shows the drop frame and label.
    r.release(r.inPanel());
}
