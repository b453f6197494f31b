// Self-test: Steps 23 to 44: the keyboard octave, the About window and the Audio / MIDI dialog, the
// window's fit, the EVOLVE controls with the ENERGY / GROOVE editor, a written phrase, TWIST IT
// opening, ratchets, UNDO, DENSITY and DIV.
// Message thread.
#include <cmath>
#include <utility>

#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/twist/Twist.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/seq/EnergyEditor.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"

namespace tv8::gui {

namespace {

using selftest::flag;
using selftest::rectText;

// Calls a button's click handler when it has one; a button without one is not pressed.
void pressButton(juce::Button& b)
{
    // The handler is called directly, so the button's enabled state is not checked. A disabled OCT
    // - still runs its handler when pressed this way.
    if (b.onClick)
        b.onClick();
}

// The phrase of step 36: (step, pitch) of each note.
constexpr std::pair<double, double> kPhrase[] = {{2, 51}, {4, 54}, {6, 57}, {8, 48}, {10, 51}, {12, 54}, {14, 57}};

// The first dialog window among the desktop's top-level components whose name begins with
// prefix (any name for an empty prefix); null when there is none.
juce::DialogWindow* topDialog(const juce::String& prefix)
{
    // Components are searched in the desktop's index order, and the first match wins. A later
    // caller with an empty prefix therefore takes whatever dialog comes first.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            if (w->getName().startsWith(prefix))
                return w;
    return nullptr;
}

// Depth first, a component before its children: the first hyperlink whose text is an
// address and whose link, without parameters, is "mailto:" and that address.
bool findMailLink(juce::Component& c)
{
    // The test runs on the component itself before its children. A match anywhere in the tree ends
    // the search at once.
    if (auto* link = dynamic_cast<juce::HyperlinkButton*>(&c)) {
        const juce::String text = link->getButtonText();
        // toString(false) drops any URL parameters before comparing. For example, the text "x@y"
        // matches only a link of exactly "mailto:x@y".
        if (text.containsChar('@') && link->getURL().toString(false) == "mailto:" + text)
            return true;
    }
    // The search recurses through every child. It is false only when no component in the whole
    // tree matches.
    for (auto* child : c.getChildren())
        if (findMailLink(*child))
            return true;
    return false;
}

} // namespace

// Registers steps with add; each returns an empty string to pass or a text that describes the
// failure. Steps share state in order: the curves editor opened at one step is used by later ones,
// and the geometry stored with the phrase is compared after TWIST IT opens.
void SelfTest::addDevelopSteps()
{
    // Without a view, none of these steps are registered.
    if (view == nullptr)
        return;
    // Captured by value: the steps run long after this function returned.
    TavrinView* vp = view;
    // Forwards a callable to ctx.read and returns whatever it returns, so a step can pull a value
    // out of the hub in one expression.
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };
    // The sequencer section's controls sit in hosts on the page, above the section: its
    // snapshots are taken of the page where the section lies (all of it for an empty area).
    auto snapSection = [this](const juce::String& name, TavrinView& v, juce::Rectangle<int> area) {
        SeqSection& s = *v.seq;
        if (area.isEmpty())
            area = s.getLocalBounds();
        // getLocalArea maps the area from the section's coordinates into the page's. The snapshot
        // then covers the same pixels even though the section's controls sit in hosts outside it.
        snap(name, v.pageComponent, v.pageComponent.getLocalArea(&s, area));
    };

    add("OCT + / OCT -: the keyboard and the computer keyboard an octave up / down, kept as a setting", 200,
        [this, vp, lockedHub] {
            // The checks expect Z = 24 + 12 × octave. That gives 36 at +1 (with the keyboard
            // showing 36..72), 12 at -1, and 24 at 0. The octave stops at -1, so a third OCT -
            // leaves it there.
            TavrinView& v = *vp;
            // Z played and let go: the lowest key lit while it was held, -1 for none.
            auto playZ = [&] {
                v.keyPressed(juce::KeyPress('z', juce::ModifierKeys(), 'z'));
                // The lit keys are read between the press and the release. After
                // keyStateChanged(false) nothing would be held.
                const int lit = lockedHub([](app::Tavrin& hub) {
                    return hub.panel().highlightedKeys().empty() ? -1 : *hub.panel().highlightedKeys().begin();
                });
                v.keyStateChanged(false);
                return lit;
            };
            // One OCT + from the starting octave. The later checks (36, then 12 after two OCT -)
            // place the start at octave 0.
            pressButton(v.octUp);
            const int up = playZ();
            const bool range = v.keyboard.getRangeStart() == 36 && v.keyboard.getRangeEnd() == 72;
            snap("keyboard_oct_up.png", v.pageComponent,
                 juce::Rectangle<int>(v.bandX(), v.kbY(), v.bandWidth(), 171));
            pressButton(v.octDown);
            pressButton(v.octDown);
            const int down = playZ();
            // This third OCT - goes past the floor. The check below wants the octave still at -1,
            // OCT - disabled, and -1 written to the store under kOctaveKey.
            pressButton(v.octDown);
            const bool floor = v.kbOctave == -1 && !v.octDown.isEnabled();
            const bool kept = lockedHub([](app::Tavrin& hub) {
                const auto stored = hub.store.getItem(TavrinView::kOctaveKey);
                return stored.has_value() && *stored == "-1";
            });
            pressButton(v.octUp);
            const int back = playZ();
            // All six conditions must hold, including the range label compared as UTF-8 text. The
            // failure text reports the three notes and two flags.
            if (up == 36 && range && down == 12 && floor && kept && back == 24
                && v.kbRangeText() == juce::String(juce::CharPointer_UTF8("C1\xe2\x80\x93" "C4")))
                return juce::String();
            return "up " + juce::String(up) + " down " + juce::String(down) + " back " + juce::String(back) + " floor "
                   + flag(floor) + " kept " + flag(kept);
        });

    add("ABOUT (next to PANIC) opens the About window: the version, the support address", 300, [this, vp] {
        TopSection& top = *vp->topBar;
        pressButton(top.about);
        juce::DialogWindow* about = topDialog("About");
        if (about == nullptr)
            return juce::String("no About window");
        snap("about.png", *about, {});
        const bool support = findMailLink(*about);
        // ABOUT must start past PANIC's right edge, not merely overlap it.
        const bool right = top.about.getX() > top.panic.getX() + top.panic.getWidth();
        // Deleting the window closes it. The Audio / MIDI step looks up any dialog by an empty
        // prefix, so the About window must be gone by then.
        delete about;
        if (support && right)
            return juce::String();
        return juce::String(support ? "" : "no support address ") + (right ? "" : "not right of PANIC");
    });

    // This step always passes. The dialog that CONNECT MIDI opens is inspected by the next step.
    add("CONNECT MIDI opens the Audio / MIDI setup", 200, [vp] {
        pressButton(vp->globals->connectMidi);
        return juce::String();
    });

    add("Audio / MIDI setup: audio + MIDI inputs, no Bluetooth button", 600, [this] {
        // The empty prefix takes the first dialog of any name. This works only because the About
        // window was deleted earlier.
        juce::DialogWindow* dialog = topDialog({});
        if (dialog == nullptr)
            return juce::String("no dialog");
        snap("midi_setup.png", *dialog, {});
        const bool bluetooth = selftest::findButton(*dialog, "Bluetooth MIDI") != nullptr;
        const bool rescan = selftest::findButton(*dialog, "RESCAN") != nullptr;
        delete dialog;
        if (!bluetooth && rescan)
            return juce::String();
        // When both checks fail, only the Bluetooth fault is reported.
        return juce::String(bluetooth ? "Bluetooth button there" : "no RESCAN");
    });

    add("the window fits the screen (scaled down where the stage is wider)", 200, [vp] {
        TavrinView& v = *vp;
        juce::Component* window = v.getTopLevelComponent();
        const juce::Rectangle<int> bounds = window->getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds);
        // AffineTransform::getScaleFactor's value, without its deprecation warning.
        const juce::AffineTransform t = v.getTransform();
        // Averages the absolute diagonal entries. For example, 0.8 on both axes gives a scale of
        // 0.8.
        const double scale = (std::abs(static_cast<double>(t.mat00)) + std::abs(static_cast<double>(t.mat11))) / 2.0;
        // A view without a parent gives -1, which fails the width check below.
        const int host = v.getParentComponent() != nullptr ? v.getParentComponent()->getWidth() : -1;
        // The scaled view must match its host's width to within 1 px. For example, 917 × 0.8 =
        // 733.6 against a host of 734 differs by 0.4 and passes.
        if (display != nullptr && display->userArea.contains(bounds) && std::abs(v.getWidth() * scale - host) <= 1.0)
            return juce::String();
        return "window " + rectText(bounds) + " scale " + juce::String(scale) + " view " + juce::String(v.getWidth())
               + " host " + juce::String(host);
    });

    add("closed: Tavrin alone, centred", 200, [this, vp] {
        TavrinView& v = *vp;
        // Turning auto-open off is what hides the automation panel checked below.
        v.setAutoOpen(false);
        snap("tavrin.png", v, {});
        snap("tavrin_page.png", v.pageComponent, {});
        const int centre = v.column.getX() + v.column.getWidth() / 2;
        // Integer halves: 917 / 2 = 458. The column's centre must land on that pixel in a 917-wide
        // window with an 877-wide band.
        if (!v.autoPanel->isVisible() && v.getWidth() == 917 && centre == 917 / 2 && v.bandWidth() == 877)
            return juce::String();
        return "x " + juce::String(v.column.getX()) + " window " + juce::String(v.getWidth());
    });

    add("the params row: DEVELOP RANGE with its AMOUNT, SEED, RESEED (no direction / PROB)", 300,
        [this, vp, lockedHub, snapSection] {
        TavrinView& v = *vp;
        SeqSection& s = *v.seq;
        // The synchronous notification updates the hub before the value is read back. The slider
        // is then set to 25 after the snapshot.
        s.evolveAmount.setValue(40, juce::sendNotificationSync);
        const double amount = lockedHub([](app::Tavrin& hub) { return hub.sets().developAmount(); });
        snapSection("random_params.png", v, {0, 130, 842, 165});
        s.evolveAmount.setValue(25, juce::sendNotificationSync);
        const bool controls = s.evolve.isVisible() && s.evolve.getButtonText().startsWith("EVOLVE P")
                              && s.evolveAmount.isVisible() && s.reseed.isVisible() && s.evolveMenu.isVisible();
        // && binds before ?:, so the step passes only when the amount read back is 40 and every
        // control is visible.
        return amount == 40 && controls ? juce::String() : juce::String("EVOLVE");
    });

    add("DEVELOP: ENERGY opens its curve", 300, [this, vp] {
        // The loop range is set to 1..6 before the curves open. The RISE checks later expect the
        // curve over P1-6 only.
        ctx.act([](app::Tavrin& hub) { hub.selection().setLoopRange(1, 6); });
        vp->seq->openEnergyCurves();
        return vp->seq->curves != nullptr ? juce::String() : juce::String("the curves");
    });

    add("ENERGY: RISE pressed", 300, [vp] {
        EnergyEditor* e = vp->seq->curves.getComponent();
        if (e == nullptr)
            return juce::String("the ENERGY curve opened");
        // triggerClick posts the click asynchronously. The curve is therefore checked in the next
        // step, not here.
        e->rise.triggerClick();
        return juce::String();
    });

    add("ENERGY: RISE over the range P1-6, the motif held at 50, ENERGY lit", 400, [this, vp, lockedHub] {
        const auto energy = lockedHub([](app::Tavrin& hub) { return hub.sets().developEnergy(); });
        // Index 0 is P1 and index 5 is P6. RISE must hold P1 at 50, climb after it, peak at 100 on
        // P6, and leave P7 (index 6) at 50.
        const bool curve = energy[0] == 50 && energy[1] > 50 && energy[5] == 100 && energy[6] == 50;
        SeqSection& s = *vp->seq;
        bool lit = false;
        if (EnergyEditor* e = s.curves.getComponent()) {
            snap("develop_energy.png", *e, {});
            lit = s.curvesShaped;
            // FLAT is clicked asynchronously again. Its result is seen by the GROOVE checks and
            // the closing check that all 16 are at 50.
            e->flat.triggerClick();
        } else {
            // Without the editor, the lit flag is still read, but the curve is neither snapped nor
            // reset.
            lit = s.curvesShaped;
        }
        return curve && lit ? juce::String() : juce::String("RISE");
    });

    add("GROOVE tab: RISE pressed", 300, [vp] {
        EnergyEditor* e = vp->seq->curves.getComponent();
        if (e == nullptr)
            return juce::String("the curves opened");
        // The tab is switched by setting the fields directly, without notifications, so the tab
        // buttons' own handlers do not run.
        e->showGroove = true;
        e->energyTab.setToggleState(false, juce::dontSendNotification);
        e->grooveTab.setToggleState(true, juce::dontSendNotification);
        e->repaint();
        e->rise.triggerClick();
        return juce::String();
    });

    add("GROOVE: RISE over the range P1-6, ENERGY left flat", 400, [this, vp, lockedHub] {
        const bool curve = lockedHub([](app::Tavrin& hub) {
            // GROOVE must rise to 100 on P6 from 50 on P1. ENERGY must stay at 50 on P6 after the
            // earlier FLAT.
            return hub.sets().developGroove()[5] == 100 && hub.sets().developGroove()[0] == 50 && hub.sets().developEnergy()[5] == 50;
        });
        if (EnergyEditor* e = vp->seq->curves.getComponent()) {
            snap("develop_groove.png", *e, {});
            e->flat.triggerClick();
        }
        return curve ? juce::String() : juce::String("GROOVE");
    });

    add("ENERGY closed; the curve flat, the range 1-16 again", 300, [this, vp, lockedHub] {
        const bool flat = lockedHub([](app::Tavrin& hub) {
            // Every one of the 16 patterns must be back at 50 on both curves. Any one off fails
            // the step.
            for (std::size_t i = 0; i < 16; ++i)
                if (hub.sets().developEnergy()[i] != 50 || hub.sets().developGroove()[i] != 50)
                    return false;
            return true;
        });
        if (EnergyEditor* e = vp->seq->curves.getComponent())
            if (auto* box = e->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        // The loop range goes back to 1..16 whether or not the curves were flat.
        ctx.act([](app::Tavrin& hub) { hub.selection().setLoopRange(1, 16); });
        return flat ? juce::String() : juce::String("flat");
    });

    add("a phrase of 8 notes (ORIGINAL)", 200, [this, vp, lockedHub] {
        TavrinView& v = *vp;
        ctx.act([](app::Tavrin& hub) {
            // A pattern number outside 1..16 (0 here) puts nothing.
            const double n = std::trunc(hub.editingSeq);
            // editingSeq is truncated first, so 3.7 writes to pattern 3.
            const int pattern = n >= 1 && n <= 16 ? static_cast<int>(n) : 0;
            for (const auto& [step, pitch] : kPhrase) {
                model::Note n;
                n.s = step;
                n.l = 1;
                n.p = pitch;
                n.v = 1.0;
                n.r = 0;
                hub.edit().putNote(hub.activeSlot, pattern, n);
            }
            // Called once, after all the notes are put.
            hub.hooks.roll();
        });
        // These bounds and the stage height are kept on the test object. The TWIST IT step
        // measures how far each part moved against them.
        rollBounds = v.seq->rollComponent().getBounds();
        drumBounds = v.drums->getBounds();
        keyboardBounds = v.keyboard.getBounds();
        stageHeight = v.tavrinHeight();
        originalJson = lockedHub([](app::Tavrin& hub) {
            const double n = std::trunc(hub.editingSeq);
            // An active slot outside 0..3 or a pattern outside 1..16 leaves originalJson empty.
            if (hub.activeSlot < 0 || hub.activeSlot > 3 || !(n >= 1 && n <= 16))
                return std::string();
            // Patterns are stored from index 0, so pattern n is song[n - 1].
            const auto& p = hub.slots[static_cast<std::size_t>(hub.activeSlot)].song[static_cast<std::size_t>(n) - 1];
            return p ? selftest::patternJson(*p) : std::string();
        });
        return juce::String();
    });

    add("TWIST IT out: captures, shows CAPTURED", 300, [vp, lockedHub] {
        pressButton(vp->seq->twistBanner);
        const bool captured =
            lockedHub([](app::Tavrin& hub) { return hub.twist().isOpen() && hub.readOnlyView() && hub.lens().chaosActive(); });
        return captured ? juce::String() : juce::String("not on CAPTURED");
    });

    add("TWIST IT out: the panel pushes the roll and all below it down, the roll keeps its size", 300,
        [this, vp, snapSection] {
        TavrinView& v = *vp;
        SeqSection& s = *v.seq;
        snapSection("doit_open.png", v, {});
        // grow is how much taller the stage became when the panel opened.
        const int grow = v.tavrinHeight() - stageHeight;
        const auto roll = s.rollComponent().getBounds();
        const auto drums = v.drums->getBounds();
        // The roll and drums must move down exactly 140 px, and the roll must keep its height. The
        // keyboard must move by the stage's whole growth.
        if (roll.getY() == rollBounds.getY() + 140 && roll.getHeight() == rollBounds.getHeight()
            && drums.getY() == drumBounds.getY() + 140 && v.keyboard.getY() == keyboardBounds.getY() + grow
            && s.surprise.isVisible() && s.divs[0].isVisible())
            return juce::String();
        return "roll " + rectText(roll) + " drums " + rectText(drums);
    });

    add("TRANSFORM ratchet 2 (on CAPTURED)", 200, [vp, lockedHub] {
        // Index 1 is ratchet 2.
        pressButton(vp->seq->ratchets[1]);
        const bool all = lockedHub([](app::Tavrin& hub) {
            const auto p = hub.rollSeqPtr();
            // A missing pattern or one without notes fails, so an empty roll cannot pass
            // vacuously.
            if (!p || p->part.notes.empty())
                return false;
            for (const auto& n : p->part.notes)
                if (!n || n->r != 2)
                    return false;
            return true;
        });
        return all ? juce::String() : juce::String("ratchet");
    });

    add("TRANSFORM undo", 200, [vp, lockedHub] {
        pressButton(vp->seq->undo);
        // The search fails on any note with r above 1. A missing pattern passes.
        const bool ratcheted = lockedHub([](app::Tavrin& hub) {
            const auto p = hub.rollSeqPtr();
            if (p)
                for (const auto& n : p->part.notes)
                    if (n && n->r > 1)
                        return true;
            return false;
        });
        return ratcheted ? juce::String("undo") : juce::String();
    });

    add("TRANSFORM DENSITY 50%", 200, [vp] {
        SeqSection& s = *vp->seq;
        // setValue notifies synchronously, and onDragEnd is then called as when a drag ends.
        s.density.setValue(50, juce::sendNotificationSync);
        // Called whether set or not: an empty handler fails the step as an exception.
        s.density.onDragEnd();
        return juce::String();
    });

    add("DENSITY: the notes left out show as outlines", 300, [this, vp] {
        SeqSection& s = *vp->seq;
        // Both counts are taken before DENSITY returns to 100. The step needs at least one note of
        // each kind.
        const int muted = s.rollNotes(true), playing = s.rollNotes(false);
        snap("roll_density50.png", s.rollComponent(), {});
        // DENSITY is restored here. The next step checks that no outlines remain.
        s.density.setValue(100, juce::sendNotificationSync);
        s.density.onDragEnd();
        if (muted > 0 && playing > 0)
            return juce::String();
        return "muted " + juce::String(muted) + ", playing " + juce::String(playing);
    });

    add("DENSITY back to 100%: no outlines", 300, [vp] {
        return vp->seq->rollNotes(true) != 0 ? juce::String("still muted") : juce::String();
    });

    add("DIV 2", 300, [this, vp] {
        // The playing-note count before DIV 2 is kept on the test object for comparison.
        rollNotesBefore = vp->seq->rollNotes(false);
        // divs[0] is DIV 2. The press alone passes this step.
        pressButton(vp->seq->divs[0]);
        return juce::String();
    });
}

} // namespace tv8::gui
