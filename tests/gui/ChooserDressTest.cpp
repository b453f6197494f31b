// JUCE's own file chooser as the file commands open it: in the light look, and for a save
// with the keyboard in the name field and the proposed name selected, so that typing names
// the file instead of going nowhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "gui/files/ChooserDress.h"
#include "gui/files/ProjectFiles.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"

using namespace tv8::gui;

namespace {

// Whether the name field holds the chooser's keyboard: it has it, or another window on the
// display (another test's: `make test` runs the view tests side by side on one X server) has
// taken the display's focus for now, and the chooser gives the keyboard back to the field
// once it is active again.
bool holdsKeyboard(juce::TextEditor& field, juce::Component& box)
{
    if (field.hasKeyboardFocus(false))
        return true;
    auto* peer = box.getPeer();
    return peer != nullptr && !peer->isFocused() && peer->getLastFocusedSubcomponent() == &field;
}

// Pumps messages until the condition holds or the deadline passes: a loaded machine can take
// seconds to show a window and make it active.
bool pumpUntil(const std::function<bool()>& done, double seconds = 30)
{
    const double until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000;
    while (!done()) {
        if (juce::Time::getMillisecondCounterHiRes() > until)
            return false;
        tv8test::pump(25);
    }
    return true;
}

} // namespace

TEST(ChooserDress, SaveAndExportTakeTypingInTheNameFieldAndEveryChooserIsLight)
{
    if (!tv8test::haveDisplay())
        GTEST_SKIP() << "the chooser is a window: it needs a display (Xvfb)";
    struct Case {
        const char* name;
        void (ProjectFiles::*command)();
        const char* proposed; // empty: not a save, the field is left alone
    };
    const Case cases[] = {
        {"Save As", &ProjectFiles::saveAs, "Untitled.tavrin"},
        {"Export MIDI", &ProjectFiles::exportMidiDialog, "Untitled.mid"},
        {"Open", &ProjectFiles::openDialog, ""},
    };
    tv8test::GuiRig rig;
    const juce::File scratch =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tv8-chooser-" + juce::Uuid().toString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFiles files(rig.ctx, scratch);
        files.stopTimer();
        (files.*c.command)();
        auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            GTEST_SKIP() << "the platform's own chooser opened";

        EXPECT_EQ(&box->getLookAndFeel(), lightLook());
        const juce::Image shot = box->createComponentSnapshot(box->getLocalBounds());
        EXPECT_GT(shot.getPixelAt(4, shot.getHeight() - 4).getBrightness(), 0.8f) << "a light window";
        float darkestTitle = 1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                darkestTitle = std::min(darkestTitle, shot.getPixelAt(x, y).getBrightness());
        EXPECT_LT(darkestTitle, 0.5f) << "the title in dark ink";
        juce::TextEditor* field = chooserNameField(*box);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->findColour(juce::TextEditor::textColourId), pal().ink);

        if (*c.proposed == 0)
            continue;
        EXPECT_EQ(field->getText(), c.proposed);
        ASSERT_TRUE(pumpUntil([&] { return holdsKeyboard(*field, *box); })) << "the name field never has the keyboard";
        // The window system activates the window whenever it gets round to it, and again each
        // time the window gets the display's focus back: the activation, delivered here as it
        // comes from there, must leave the keyboard in the field.
        box->getPeer()->handleFocusGain();
        EXPECT_TRUE(holdsKeyboard(*field, *box)) << "the window's own activation does not take it back";
        EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, field->getTotalNumChars()));
        field->insertTextAtCaret("Song"); // typing replaces the proposed name
        EXPECT_EQ(field->getText(), "Song");
    }
    scratch.deleteRecursively();
}
