// The widget sheet: every shared widget in its usual states on one dark page, written as
// build/tests/widget-sheet.png at twice the size for a person to look at.
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "gui/base/Section.h"
#include "gui/look/Palette.h"
#include "gui/widgets/HSlider.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Select.h"
#include "gui/widgets/Stepper.h"
#include "gui/widgets/Widgets.h"

using namespace tv8::gui;

namespace {

// Lays out every shared widget at fixed spots on a 600×270 dark component and writes a snapshot at
// twice the size as a PNG in the working directory. SheetSection is a Section with an empty
// refresh. It paints the raised fill, then the section base, then a box titled "Voice & delay" in
// the bottom 30 px of its body. Sheet owns the widgets as members and, in its constructor, adds
// them, places them and sets their states. Its paint fills the background and puts a stone patch
// behind the baked stepper. Before the snapshot, the test refreshes the tempo knob from the hub
// under the hub's mutex.
struct SheetSection : Section {
    using Section::Section;
    void refresh(tv8::app::Tavrin&, bool) override {}
    int heightFor(int) override { return 90; }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(col::raised);
        Section::paint(g);
        drawBox(g, body().removeFromBottom(30), "Voice & delay");
    }
};

struct Sheet : juce::Component {
    // Declared before the widgets that use rig.ctx, so the reference is bound before any of them
    // is built.
    tv8test::GuiRig& rig;
    SheetSection titled{rig.ctx, "Automation"};
    // An empty name shows the untitled look next to the titled section.
    SheetSection bare{rig.ctx, ""};
    VTab tallTab{"SEQ"}, wideTab{"DRUMS"};
    LampSwitch lampOn, lampOff, lampDim;
    Select select;
    Label label{"NOTE OFFSET", 9, col::dim, juce::Justification::centredLeft, false};
    PlainKnob cap0{"LOW", 0, 1, 0, {}, {}, false};
    PlainKnob capHalf{"MID", 0, 1, 0.5, {}, {}, false};
    PlainKnob capFull{"HIGH", 0, 1, 1, {}, {}, false};
    PlainKnob captioned{"Cutoff", 20, 20000, 632, {}, [](double v) { return juce::String(juce::roundToInt(v)) + " Hz"; }, true};
    PlainKnob strip{"Pan", -1, 1, 0.25, {}, {}, false};
    KnobView tempo{rig.ctx, "knobTempo", "TEMPO", [](double v) { return juce::String(juce::roundToInt(v)); }};
    Stepper plainStep{"NOTE OFFSET", {}};
    Stepper bakedStep{"NOTE OFFSET", {}};
    HSlider mood{"DENSITY", 0, 100, 1, {}, {}};

    explicit Sheet(tv8test::GuiRig& r) : rig(r)
    {
        // A single loop adds all eighteen members as visible children.
        for (juce::Component* c : std::initializer_list<juce::Component*>{&titled, &bare, &tallTab, &wideTab, &lampOn, &lampOff,
                                  &lampDim, &select, &label, &cap0, &capHalf, &capFull, &captioned, &strip,
                                  &tempo, &plainStep, &bakedStep, &mood})
            addAndMakeVisible(c);
        titled.setBounds(10, 10, 200, 90);
        bare.setBounds(220, 10, 200, 90);
        tallTab.setBounds(430, 10, 20, 80);
        // One tall and one wide tab show both text orientations.
        wideTab.setBounds(460, 10, 80, 20);
        // States are set with dontSendNotification so no callbacks run while the sheet is built.
        wideTab.setToggleState(true, juce::dontSendNotification);
        lampOn.setToggleState(true, juce::dontSendNotification);
        lampOn.setBounds(460, 40, 20, 20);
        lampOff.setBounds(485, 40, 20, 20);
        lampDim.setBounds(510, 40, 20, 20);
        // lampDim is disabled to show the disabled look.
        lampDim.setEnabled(false);
        select.setItems({"ORIGINAL", "CAPTURED", "BUILD"}, 1);
        // setItems numbers the items from id 1, so show(2) displays "CAPTURED".
        select.show(2);
        select.setBounds(460, 70, 120, 22);
        label.setBounds(10, 110, 120, 14);
        int x = 10;
        // Three knobs at 0, 0.5 and 1, in columns 70 px apart.
        for (auto* k : {&cap0, &capHalf, &capFull}) {
            k->setBounds(x, 130, 60, 75);
            k->setCap(Cap::DrumMid);
            x += 70;
        }
        captioned.size = 40;
        captioned.hint = "filter";
        captioned.setBounds(220, 130, 70, 80);
        strip.setBounds(300, 130, 50, 70);
        tempo.valueHeight = 15;
        tempo.setBounds(360, 125, 90, 105);
        tempo.setCap(45, 45, Cap::Mid);
        plainStep.text = "+3";
        plainStep.setBounds(10, 220, 110, 36);
        bakedStep.text = "-2";
        bakedStep.setBounds(130, 220, 110, 30);
        // Three rectangles in one 110 px row: 30 px at the left, 30 px at x = 80, and a 50 px
        // middle at x = 30.
        bakedStep.setFigma({0, 0, 30, 30}, {80, 0, 30, 30}, {30, 0, 50, 30});
        mood.slider.setValue(62, juce::dontSendNotification);
        mood.setBounds(260, 230, 260, 20);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(col::bg);
        g.setColour(pal().stone);
        // The stone patch sits under the baked stepper only.
        g.fillRect(bakedStep.getBounds());
    }
};

} // namespace

TEST(WidgetSheet, WritesThePictureOfEveryWidget)
{
    tv8test::LookRig look;
    tv8test::GuiRig rig;
    Sheet sheet(rig);
    // A 600 px width at scale 2.0 gives the 1200 px image checked below.
    sheet.setBounds(0, 0, 600, 270);
    {
        std::lock_guard lock(rig.hub().mutex);
        sheet.tempo.refresh(rig.hub());
    }
    const juce::Image img = sheet.createComponentSnapshot(sheet.getLocalBounds(), true, 2.0f);
    EXPECT_EQ(img.getWidth(), 1200);
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("widget-sheet.png");
    // JUCE's FileOutputStream writes at the end of an existing file, so the old picture is removed
    // first.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(stream.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE(png.writeImageToStream(img, stream));
}
