// JUCE's own file chooser as the file commands open it: in the light look, for a save with
// the keyboard in the name field and the proposed name selected, so that typing names the
// file instead of going nowhere, and closed by Escape wherever its keyboard is.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "gui/Display.h"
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
    TV8_NEEDS_DISPLAY("the chooser is a window");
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

TEST(ChooserDress, EscapeClosesTheChooserWhereverItsKeyboardIsAndChoosesNothing)
{
    TV8_NEEDS_DISPLAY("the chooser is a window");
    struct Case {
        const char* name;
        void (ProjectFiles::*command)();
        bool inPath; // the keyboard in the path box's editor, made only when the path is edited
    };
    const Case cases[] = {
        {"Save As, the name field", &ProjectFiles::saveAs, false},
        {"Export MIDI, the name field", &ProjectFiles::exportMidiDialog, false},
        {"Save As, the path being edited", &ProjectFiles::saveAs, true},
    };
    tv8test::GuiRig rig;
    const juce::File scratch =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tv8-chooser-" + juce::Uuid().toString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFiles files(rig.ctx, scratch);
        files.stopTimer();
        // The real chooser, but a chosen file is only noted: nothing is written even if the
        // key were taken for the Save button.
        bool chose = false;
        const auto realChoose = files.choose;
        files.choose = [&](const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                           std::function<void(const juce::File&)>) {
            realChoose(title, start, patterns, flags, [&chose](const juce::File&) { chose = true; });
        };
        (files.*c.command)();
        auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            GTEST_SKIP() << "the platform's own chooser opened";
        juce::TextEditor* field = chooserNameField(*box);
        ASSERT_NE(field, nullptr);
        const juce::String proposed = field->getText();
        juce::Label* path = nullptr;
        if (c.inPath) {
            std::function<void(juce::Component&)> find = [&](juce::Component& parent) {
                for (auto* child : parent.getChildren()) {
                    if (auto* combo = dynamic_cast<juce::ComboBox*>(child))
                        for (auto* part : combo->getChildren())
                            if (auto* label = dynamic_cast<juce::Label*>(part))
                                path = label;
                    find(*child);
                }
            };
            find(*box);
            ASSERT_NE(path, nullptr);
            path->showEditor();
            ASSERT_NE(path->getCurrentTextEditor(), nullptr);
        }
        // The path's editor closes when the window loses the focus.
        auto target = [&]() -> juce::Component* { return path != nullptr ? path->getCurrentTextEditor() : field; };
        // A save gives its name field the keyboard once the window is active; the path's
        // editor takes it when it opens, and the focus change is announced on the next message.
        // `make test` runs the view tests side by side on one X server, and another test's
        // window may take the display's focus after the chooser had it and keep it: the
        // chooser asks for it again now and then.
        double asked = 0;
        bool lost = false;
        const bool reached = pumpUntil([&] {
            tv8test::pump(50);
            if (path != nullptr && path->getCurrentTextEditor() == nullptr) {
                lost = true;
                return true;
            }
            auto* peer = box->getPeer();
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (peer != nullptr && !peer->isFocused() && now - asked > 1000) {
                asked = now;
                box->toFront(true);
            }
            return juce::Component::getCurrentlyFocusedComponent() == target();
        });
        if (lost)
            GTEST_SKIP() << "another window on this display took its focus while the path was edited, "
                            "which closes the path's editor (the program test checks Escape on a display "
                            "of its own)";
        if (!reached && box->getPeer() != nullptr && !box->getPeer()->isFocused())
            GTEST_SKIP() << "another window on this display kept its focus for 30 s (the program test "
                            "checks Escape on a display of its own)";
        ASSERT_TRUE(reached) << "the keyboard never reaches the field";

        box->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_TRUE(pumpUntil([&] { return juce::Component::getCurrentlyModalComponent() != box; }, 5))
            << "the chooser is still open after one Escape";
        EXPECT_FALSE(box->isVisible());
        EXPECT_FALSE(chose) << "Escape chose a file";
        EXPECT_EQ(field->getText(), proposed);
        EXPECT_EQ(files.currentFile, juce::File());
        // A chooser left open (the fault) goes before the next case opens its own.
        if (juce::Component::getCurrentlyModalComponent() == box)
            box->exitModalState(0);
        tv8test::pump(50);
    }
    scratch.deleteRecursively();
}
