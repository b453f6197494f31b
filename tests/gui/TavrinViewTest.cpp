// The main view on the GUI rig: the page layout over the fold states and the Automation
// panel, the one locked refresh per tick, the REC line, what PLAY without an audio output
// says, the mirrored keys, both keyboards, the page painting and right-button drag scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "GuiRig.h"
#include "ShellTestUtil.h"
#include "Tv8Panels.h"
#include "app/base/Knobs.h"
#include "app/core/Conductor.h"
#include "app/input/Input.h"
#include "app/preview/Preview.h"
#include "app/slots/Panel.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "gui/Display.h"
#include "gui/base/AudioOutput.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Pictures.h"
#include "gui/page/TavrinView.h"
#include "gui/shell/Tavrin8App.h"
#include "gui/widgets/Select.h"
#include "sounds/SlotSound.h"

using namespace tv8::gui;
using tv8test::GuiRig;

namespace {

// Builds a TavrinView on a fresh GuiRig. The three value sources passed in always return zero or
// an empty string.
struct ViewRig {
    GuiRig rig;
    std::unique_ptr<TavrinView> view;

    explicit ViewRig(std::optional<std::string> storedOctave = std::nullopt)
    {
        // The view reads the octave from the store while it is built, so the stored value is set
        // or removed before the constructor runs.
        if (storedOctave)
            rig.runtime.store().setItem(TavrinView::kOctaveKey, *storedOctave);
        else
            rig.runtime.store().removeItem(TavrinView::kOctaveKey);
        view = std::make_unique<TavrinView>(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; },
                                            [] { return 0.0f; }, [] { return juce::String(); });
    }
    ~ViewRig()
    {
        view.reset(); // writes the recovery pair beside the rig's store
        // Deleting the folder keeps this rig's recovery files from being seen by the next test.
        recovery().deleteRecursively();
    }
    // This is the folder beside the rig's store file, named after it with .recovery instead of its
    // extension; the view's file handler uses it as recoveryDir.
    juce::File recovery() const
    {
        const juce::File store = rig.store.getFile();
        return store.getSiblingFile(store.getFileNameWithoutExtension() + ".recovery");
    }

    tv8::app::Tavrin& hub() { return rig.hub(); }
    TavrinView& v() { return *view; }
    std::optional<std::string> storedOctave() { return rig.runtime.store().getItem(TavrinView::kOctaveKey); }
    // Sets the four fold flags straight on the sequencer section and lays the stage out again, so
    // any fold state can be reached without clicks.
    void folds(bool tw, bool ca, bool vo, bool ch)
    {
        view->seq->twistOpen = tw;
        view->seq->cauldronOpen = ca;
        view->seq->voiceOpen = vo;
        view->seq->chipOpen = ch;
        view->layoutStage();
    }
};

// Records the areas a component asks to repaint (offscreen too, while it is visible).
struct RepaintLog : juce::CachedComponentImage {
    // A full invalidation is logged as one huge rectangle, so it is never counted as one of the
    // specific areas a test looks for.
    std::vector<juce::Rectangle<int>> areas;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back({0, 0, 1 << 20, 1 << 20});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& r) override
    {
        areas.push_back(r);
        return true;
    }
    void releaseResources() override {}
};

// Builds a key press whose key code and text character are both c, with optional modifiers.
juce::KeyPress key(char c, juce::ModifierKeys mods = {})
{
    return juce::KeyPress(c, mods, static_cast<juce::juce_wchar>(c));
}

// Counts its refreshes: placed among the view's sections, it sees every tick that reads the hub.
struct CountingSection : Section {
    explicit CountingSection(Ctx& context) : Section(context, "") {}
    int reads = 0;
    // Returns height 0, so the counter asks for no room among the sections.
    void refresh(tv8::app::Tavrin&, bool) override { ++reads; }
    int heightFor(int) override { return 0; }
};

// Ticks until a tick reads nothing (the first ticks draw everything, and what they set may mark
// changes of its own); false when ten ticks do not get there.
bool settle(TavrinView& v, CountingSection& counter)
{
    // A tick that leaves reads unchanged did not refresh the sections, so the view is at rest.
    for (int i = 0; i < 10; ++i) {
        const int before = counter.reads;
        v.timerCallback();
        if (counter.reads == before)
            return true;
    }
    return false;
}

// When the last one-shot timer is due: a preview phrase's end.
double phraseEnd(const tv8::app::Tavrin& hub)
{
    double end = 0;
    for (const auto& [id, timer] : hub.loop.timers)
        if (timer.interval < 0)
            end = std::max(end, timer.due);
    return end;
}

// f(hub) on a thread of its own with the hub's lock held, as the MIDI input and the run
// thread change the hub.
void onOtherThread(tv8::app::Tavrin& hub, const std::function<void(tv8::app::Tavrin&)>& f)
{
    std::thread t([&] {
        std::lock_guard lock(hub.mutex);
        f(hub);
    });
    // join waits for f to finish, so the caller's next line sees its changes.
    t.join();
}

} // namespace

// ------ Layout

TEST(TavrinView, LaysThePageOutForEveryFoldState)
{
    struct Case {
        const char* name;
        bool tw, ca, vo, ch;
        int stageHeight, pageHeight, drumsY, seqHeight, voiceH;
    };
    // The closed stage is 1752. VOICE & DELAY with CHIP MODE adds 254 (the voice host grows from
    // 40 to 294), TWIST IT adds 140 and MAGIC CAULDRON 141, so all open is 1752 + 535 = 2287. The
    // page is always the stage + 179, and drumsY is the stage − 728.
    const Case cases[] = {
        {"all closed", false, false, false, false, 1752, 1931, 1024, 1359, 40},
        {"all open", true, true, true, true, 2287, 2466, 1559, 1894, 294},
        {"VOICE & DELAY and CHIP MODE open", false, false, true, true, 2006, 2185, 1278, 1613, 294},
        {"TWIST IT open", true, false, false, false, 1892, 2071, 1164, 1499, 40},
        {"MAGIC CAULDRON open", false, true, false, false, 1893, 2072, 1165, 1500, 40},
    };
    ViewRig r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.folds(c.tw, c.ca, c.vo, c.ch);
        auto& v = r.v();
        EXPECT_EQ(v.tavrinHeight(), c.stageHeight);
        // The keyboard panel starts 8 px below the stage.
        EXPECT_EQ(v.kbY(), c.stageHeight + 8);
        EXPECT_EQ(v.pageComponent.getHeight(), c.pageHeight);
        // The width is 917 in every fold state; only the height follows the folds.
        EXPECT_EQ(v.pageComponent.getWidth(), 917);
        // The column ends 18 px under the drum section.
        EXPECT_EQ(v.drums->getBounds(), juce::Rectangle<int>(20, c.drumsY, 877, 710));
        EXPECT_EQ(v.column.getHeight(), v.drums->getBottom() + 18);
        // The sequencer runs from y 384 to 9 px below the drums' bottom. Closed, that is 1024 +
        // 710 + 9 − 384 = 1359.
        EXPECT_EQ(v.seq->getBounds(), juce::Rectangle<int>(29, 384, 842, c.seqHeight));
        EXPECT_EQ(v.seq->getBottom(), v.drums->getBottom() + 9);
        EXPECT_EQ(v.voiceHost->getBounds(), juce::Rectangle<int>(20, 634, 877, c.voiceH));
        // The hosts stack with no gaps: voice 634..674, twist 674..694, cauldron 694..714. The
        // drums follow 310 px lower, at 1024.
        EXPECT_EQ(v.twistHost->getY(), v.voiceHost->getBottom());
        EXPECT_EQ(v.cauldronHost->getY(), v.twistHost->getBottom());
        EXPECT_EQ(v.drums->getY(), v.cauldronHost->getBottom() + 310);
    }
}

TEST(TavrinView, PlacesEveryComponentOfThePlacesTable)
{
    ViewRig r;
    r.folds(false, false, false, false);
    auto& v = r.v();
    // This is the closed stage height; the keyboard row's controls below are placed relative to
    // it.
    const int s = 1752;
    const std::pair<const char*, std::pair<juce::Component*, juce::Rectangle<int>>> rows[] = {
        {"topBar", {v.topBar.get(), {29, 9, 842, 128}}},
        {"browser", {v.browser.get(), {36, 138, 268, 246}}},
        {"player", {v.player.get(), {308, 140, 224, 248}}},
        {"pads", {v.pads.get(), {540, 138, 341, 246}}},
        {"setsHost", {v.setsHost.get(), {40, 410, 840, 232}}},
        {"automationButton", {&v.automationButton, {762, 9, 79, 19}}},
        {"voiceHost", {v.voiceHost.get(), {20, 634, 877, 40}}},
        {"twistHost", {v.twistHost.get(), {20, 674, 877, 20}}},
        {"cauldronHost", {v.cauldronHost.get(), {20, 694, 877, 20}}},
        {"octDown", {&v.octDown, {31, s + 12, 40, 16}}},
        {"octUp", {&v.octUp, {123, s + 12, 40, 16}}},
        {"keyboard", {&v.keyboard, {30, s + 32, 857, 82}}},
        {"mod-wheel slider", {&v.globals->modWheel, {90, s + 108, 105, 44}}},
        {"pitch-bend slider", {&v.globals->pitchBend, {360, s + 108, 105, 44}}},
    };
    for (const auto& [name, place] : rows) {
        EXPECT_EQ(place.first->getBounds(), place.second) << name;
        EXPECT_TRUE(place.first->isVisible()) << name;
    }
    // The automation button is a child of the sets host, so its bounds above are in that host's
    // coordinates.
    EXPECT_EQ(v.automationButton.getParentComponent(), v.setsHost.get());
    EXPECT_EQ(v.modLabel, juce::Rectangle<int>(31, s + 116, 70, 20));
    EXPECT_EQ(v.modValue, juce::Rectangle<int>(185, s + 116, 46, 20));
    EXPECT_EQ(v.pitchLabel, juce::Rectangle<int>(301, s + 116, 70, 20));
    EXPECT_EQ(v.pitchValue, juce::Rectangle<int>(455, s + 116, 46, 20));
    // The 857 px keyboard shows 22 white keys, each 857 / 22 wide.
    EXPECT_FLOAT_EQ(v.keyboard.getKeyWidth(), 857.0f / 22);
    EXPECT_EQ(v.bandX(), 20);
    EXPECT_EQ(v.bandWidth(), 877);
    EXPECT_EQ(v.windowWidth(), 917);
    // The Automation panel starts hidden and with no name.
    EXPECT_FALSE(v.autoPanel->isVisible());
    EXPECT_TRUE(v.autoPanel->name.isEmpty());
    EXPECT_EQ(v.viewport.getBounds(), v.getLocalBounds());
    // The hosts lie over the sequencer section, in front of it, and the adopt calls ran in order.
    const auto& kids = v.pageComponent.getChildren();
    // A later child index is drawn later, so the voice host lies in front of the sequencer and the
    // sets host in front of the drums.
    EXPECT_GT(kids.indexOf(v.voiceHost.get()), kids.indexOf(v.seq.get()));
    EXPECT_GT(kids.indexOf(v.setsHost.get()), kids.indexOf(v.drums.get()));
}

TEST(TavrinView, AdoptsTheHostsAndNamesTheWindowFromTheFiles)
{
    ViewRig r;
    // With no project file, the window title says Untitled.
    EXPECT_EQ(r.v().title, "Tavrin 8 - Untitled");
    // The top bar and the clear menu both point at the globals section's CLEAR button rather than
    // holding one of their own.
    EXPECT_EQ(r.v().topBar->clear, &r.v().globals->clear);
    EXPECT_EQ(r.v().clearMenu->opener, &r.v().globals->clear);
    EXPECT_EQ(r.v().files->recoveryDir, r.recovery());
    // The sequencer section moved its groups into the hosts.
    EXPECT_NE(tv8test::findChild(*r.v().setsHost, "PLAY"), nullptr);
    // findChild looks for a named group inside each host; every name found shows which group the
    // sequencer section moved where.
    EXPECT_NE(tv8test::findChild(*r.v().twistHost, "TWIST IT"), nullptr);
    EXPECT_NE(tv8test::findChild(*r.v().voiceHost, "CHIP MODE"), nullptr);
    EXPECT_NE(tv8test::findChild(*r.v().cauldronHost, "MAGIC CAULDRON"), nullptr);
}

TEST(TavrinView, TheAutomationPanelWidensTheViewBesideTheStage)
{
    ViewRig r;
    auto& v = r.v();
    // triggerClick delivers the click through the message loop, so a short pump lets it run.
    v.automationButton.triggerClick();
    tv8test::pump(5);
    EXPECT_TRUE(v.autoOpen);
    EXPECT_TRUE(v.automationButton.getToggleState());
    // Opening the panel widens the view from 917 to 1427: the panel sits at 905 with width 502,
    // then 20 px of margin. The stage band stays at x 20.
    EXPECT_EQ(v.getWidth(), 1427);
    EXPECT_EQ(v.windowWidth(), 1427);
    EXPECT_EQ(v.bandX(), 20);
    EXPECT_EQ(v.autoPanel->getBounds(), juce::Rectangle<int>(905, 0, 502, 1669));
    EXPECT_TRUE(v.autoPanel->isVisible());
    // autoArea is the part of the panel the viewport shows, in view coordinates, so here it is cut
    // short of the panel's 1669 px.
    EXPECT_EQ(v.autoArea(), juce::Rectangle<int>(905, 0, 502, 1080));

    // A short view scrolled below the panel shows none of it.
    v.setSize(1427, 200);
    v.viewport.setViewPosition(0, 1700);
    EXPECT_TRUE(v.autoArea().isEmpty());
    // Scrolled to 1600, only 1669 − 1600 = 69 rows of the panel remain in view.
    v.viewport.setViewPosition(0, 1600);
    EXPECT_EQ(v.autoArea(), juce::Rectangle<int>(905, 0, 502, 69));

    // Its close button closes it and leaves arm mode.
    v.setArmed(true);
    EXPECT_TRUE(v.armLayer->isVisible());
    // Arm mode was set first, so this shows that closing the panel also ends it and hides the arm
    // layer.
    v.autoPanel->onClose();
    EXPECT_FALSE(v.autoOpen);
    EXPECT_FALSE(v.armed);
    EXPECT_FALSE(v.armLayer->isVisible());
    EXPECT_FALSE(v.automationButton.getToggleState());
    EXPECT_EQ(v.getWidth(), 917);
    EXPECT_TRUE(v.autoArea().isEmpty());

    // A wrong width is put right by the layout.
    v.setSize(1000, 700);
    // The view keeps its own width of 917; of an outside setSize, only the height is kept.
    EXPECT_EQ(v.getWidth(), 917);
    EXPECT_EQ(v.getHeight(), 700);
    EXPECT_EQ(v.bandX(), 20);
    EXPECT_EQ(v.viewport.getBounds(), juce::Rectangle<int>(0, 0, 917, 700));
}

TEST(TavrinView, ArmModeFollowsTheStripAndEscape)
{
    ViewRig r;
    auto& v = r.v();
    // With nothing armed, Escape is not used and keyPressed returns false.
    EXPECT_FALSE(v.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    v.autoPanel->onArm();
    EXPECT_TRUE(v.armed);
    EXPECT_TRUE(v.armLayer->isVisible());
    // The arm layer is the view's last child, drawn over everything else.
    EXPECT_EQ(v.getChildren().getLast(), v.armLayer.get());
    EXPECT_TRUE(v.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(v.armed);
    EXPECT_FALSE(v.armLayer->isVisible());
    EXPECT_FALSE(v.autoPanel->armed);
    // onArm toggles. A call while armed cancels arm mode, and the strip's text goes back to + ADD.
    v.autoPanel->onArm();
    EXPECT_TRUE(v.autoPanel->armed);
    EXPECT_EQ(v.autoPanel->addStrip.getButtonText(), juce::String(juce::CharPointer_UTF8("drag a knob here \xc2\xb7 click to cancel")));
    v.autoPanel->onArm();
    EXPECT_FALSE(v.armed);
    EXPECT_FALSE(v.autoPanel->armed);
    EXPECT_EQ(v.autoPanel->addStrip.getButtonText(), "+ ADD");
}

// ------ Refresh

TEST(TavrinView, OneTickRefreshesTheTopBarThenEverySectionWithTheTakenFlag)
{
    ViewRig r;
    auto& v = r.v();
    EXPECT_TRUE(r.rig.hooks.dirty.load()); // raised at start: the first tick draws everything
    v.timerCallback();
    EXPECT_FALSE(r.rig.hooks.dirty.load());
    v.timerCallback();

    // A MIDI note on the input thread while the window is idle: REC armed and stopped, it
    // writes into the selected step and raises the flag.
    {
        std::lock_guard lock(r.hub().mutex);
        // This tick shows the armed state, so the flag's next raise can come only from the note.
        r.hub().input().setRecArmed(true);
    }
    v.timerCallback();
    std::thread midi([&] {
        // A note-on for key 60 at velocity 100 on the first channel, sent from another thread
        // under the hub's lock, as MIDI input would be.
        const unsigned char on[] = {0x90, 60, 100};
        std::lock_guard lock(r.hub().mutex);
        r.hub().input().handleMIDIMessage(on, 3);
    });
    midi.join();
    EXPECT_TRUE(r.rig.hooks.dirty.load());
    v.timerCallback();
    EXPECT_FALSE(r.rig.hooks.dirty.load());
}

TEST(TavrinView, TheTickHoldsTheHubLockAndReportsItsHold)
{
    ViewRig r;
    // −1 means no hold has been reported; a tick that takes the lock writes its hold time, which
    // is at least 0.
    r.rig.runtime.maxUiHoldMs = -1;
    r.v().timerCallback();
    EXPECT_GE(r.rig.runtime.maxUiHoldMs.load(), 0.0);

    // The tick ends after the holder lets go, not some time after it began: a loaded machine
    // may keep this thread from the tick for most of the hold.
    std::atomic<bool> held{false};
    std::chrono::steady_clock::time_point releasing;
    // The holder thread takes the lock, signals that it has it, sleeps 60 ms, and notes the moment
    // just before it lets go.
    std::thread holder([&] {
        std::lock_guard lock(r.hub().mutex);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        releasing = std::chrono::steady_clock::now();
    });
    // Spins until the holder has the lock, so the tick below is sure to wait for it.
    while (!held)
        std::this_thread::yield();
    r.rig.hooks.touch(); // a tick with something to show
    r.v().timerCallback();
    const auto ticked = std::chrono::steady_clock::now();
    holder.join();
    EXPECT_GE(ticked, releasing) << "the tick waited for the hub lock";
}

TEST(TavrinView, WheelValuesAndTheRecLineRepaintOnlyWhenTheyChange)
{
    ViewRig r;
    auto& v = r.v();
    // The page takes ownership of the log and deletes it when the image is replaced with nullptr
    // at the end.
    auto* log = new RepaintLog;
    v.pageComponent.setCachedComponentImage(log);
    // One area covers both wheel value texts. The REC row is 30 px tall at y 1760, 8 px below the
    // 1752 stage.
    const auto wheels = v.modValue.getUnion(v.pitchValue);
    const juce::Rectangle<int> recRow(20, 1760, 877, 30);
    auto count = [&](juce::Rectangle<int> area) {
        return std::count(log->areas.begin(), log->areas.end(), area);
    };

    v.timerCallback(); // the first tick repaints both: they start at -9 and empty
    EXPECT_EQ(count(wheels), 1);
    EXPECT_EQ(count(recRow), 1);
    log->areas.clear();
    // Nothing changed, so the second tick repaints nothing.
    v.timerCallback();
    EXPECT_TRUE(log->areas.empty());

    // The global controls move the slider from the hub's knob on the same tick.
    {
        std::lock_guard lock(r.hub().mutex);
        // A knob written in the hub reaches the next tick: the slider moves, lastMod becomes 0.5,
        // and the wheel area repaints once.
        r.hub().knobs().setKnobById("knobModWheel", 0.5);
    }
    v.timerCallback();
    EXPECT_EQ(count(wheels), 1);
    EXPECT_EQ(v.lastMod, 0.5);
    log->areas.clear();
    {
        std::lock_guard lock(r.hub().mutex);
        // Arming REC changes only the REC line's text, so only its row repaints.
        r.hub().input().setRecArmed(true);
    }
    v.timerCallback();
    EXPECT_EQ(count(wheels), 0);
    EXPECT_EQ(count(recRow), 1);
    v.pageComponent.setCachedComponentImage(nullptr);
}

TEST(TavrinView, AtRestATickReadsNothing)
{
    ViewRig r;
    auto& v = r.v();
    CountingSection counter(v.ctx);
    // Added as one of the view's sections, the counter is refreshed exactly when the view
    // refreshes its sections.
    v.sections.push_back(&counter);
    v.timerCallback();
    EXPECT_EQ(counter.reads, 1) << "the first tick draws everything";
    ASSERT_TRUE(settle(v, counter));

    // A second of ticks with nothing changing reads no section, knob or pad, and does not
    // take the hub's lock (the hold is reported only when it does).
    const int before = counter.reads;
    // If this stays −1, no tick reported a hold, which shows the lock was never taken.
    r.rig.runtime.maxUiHoldMs = -1;
    for (int i = 0; i < 30; ++i)
        v.timerCallback();
    EXPECT_EQ(counter.reads, before);
    EXPECT_EQ(r.rig.runtime.maxUiHoldMs.load(), -1.0);
}

// Every way what the views show can change without a click in the view: each is shown by the
// tick that follows it, and the view is at rest again afterwards (unless what changed moves on).
TEST(TavrinView, EveryPathThatChangesWhatTheViewShowsReachesTheNextTick)
{
    using tv8::app::Tavrin;
    // Builds a step that sends these bytes through the hub's input on another thread, under the
    // lock.
    auto midi = [](std::vector<unsigned char> bytes) {
        return [bytes](ViewRig& r) {
            onOtherThread(r.hub(), [&](Tavrin& hub) { hub.input().handleMIDIMessage(bytes.data(), static_cast<int>(bytes.size())); });
        };
    };
    // Wraps a check so it runs on the test thread with the hub's lock held.
    auto locked = [](auto f) {
        return [f](ViewRig& r) {
            std::lock_guard lock(r.hub().mutex);
            return f(r, r.hub());
        };
    };
    // Setups run as the view's own actions do (Ctx::act), so they raise the flag.
    auto acting = [](auto f) { return [f](ViewRig& r) { r.v().ctx.act([&](Tavrin& hub) { f(r, hub); }); }; };
    // The choice-box case reads these through its popupShowing and now hooks, so the test decides
    // when the popup is open and what time it is.
    bool popupOpen = false;
    juce::uint32 clock = 1000;
    // setup runs before the baseline ticks, change is the path under test, and shown reads the
    // view. restsAfter is false where what changed keeps moving, as a running transport does.
    struct Case {
        const char* path;
        std::function<void(ViewRig&)> setup, change;
        std::function<bool(ViewRig&)> shown;
        bool restsAfter = true;
    };
    const Case cases[] = {
        {"the mod wheel moved by MIDI (CC 1) on the input thread", nullptr, midi({0xB0, 1, 127}),
         [](ViewRig& r) { return r.v().globals->modWheel.getValue() == 1.0; }},
        {"pitch bend on the input thread", nullptr, midi({0xE0, 0x7F, 0x7F}),
         [](ViewRig& r) { return r.v().globals->pitchBend.getValue() > 0.99; }},
        {"a MIDI note lights its key", nullptr, midi({0x90, 48, 100}),
         [](ViewRig& r) { return r.v().keyboardState.isNoteOn(1, 48); }},
        {"MIDI all notes off (CC 123) puts the keys out", acting([](ViewRig&, Tavrin& hub) { hub.input().highlightKey(50, true); }),
         midi({0xB0, 123, 0}), [](ViewRig& r) { return !r.v().keyboardState.isNoteOn(1, 50); }},
        {"a MIDI note with REC armed writes the step and moves the selection at its release",
         [&](ViewRig& r) {
             // The note-on in setup leaves the key held; its release is the change, after which
             // the selection stands at step 2.
             r.v().ctx.act([](Tavrin& hub) { hub.input().setRecArmed(true); });
             midi({0x90, 60, 100})(r);
         },
         midi({0x80, 60, 0}),
         locked([](ViewRig& r, Tavrin& hub) { return hub.selectedStep == 2 && r.v().recText == recStatusText(hub); })},
        {"a pad knob moved on the run thread (automation, MIDI)", nullptr,
         [](ViewRig& r) { onOtherThread(r.hub(), [](Tavrin& hub) { hub.knobs().setKnobById(tv8::synths::padKnobId(0, false), 0.5); }); },
         [](ViewRig& r) { return r.v().pads->pads[0]->padX == 0.5; }},
        {"the playing pattern moved on by the running transport, with no notification",
         acting([](ViewRig&, Tavrin& hub) { hub.startSequencer(); }),
         [](ViewRig& r) {
             onOtherThread(r.hub(), [](Tavrin& hub) {
                 tv8::seq::Playback pb = hub.transport().engineState()->playback;
                 pb.currentSequenceNumber = 5;
                 hub.transport().putPlayback(pb);
             });
         },
         [](ViewRig& r) { return r.v().drums->patternRow().cells[4].playing; }, false},
        {"a preview phrase ended by its last timer on the run thread, which only clears its name",
         [](ViewRig& r) {
             // Advancing to one before the end leaves only the phrase's end timer due, and the
             // change then reaches it.
             r.v().ctx.act([](Tavrin& hub) { hub.preview().playPreview("arp", false); });
             // Every note of the phrase played and released: only the end is left.
             onOtherThread(r.hub(), [](Tavrin& hub) { hub.loop.advanceTo(phraseEnd(hub) - 1); });
         },
         [](ViewRig& r) { onOtherThread(r.hub(), [](Tavrin& hub) { hub.loop.advanceTo(phraseEnd(hub)); }); },
         [](ViewRig& r) { return !r.v().player->arp.getToggleState(); }},
        {"a choice box's pick guard running out after its popup closed",
         [&](ViewRig& r) {
             // The box's popup opener, its open state and its clock are replaced, so no real popup
             // appears and time moves only when the test says.
             Select& box = r.v().seq->division;
             box.openPopup = [] {};
             box.popupShowing = [&] { return popupOpen; };
             box.now = [&] { return clock; };
             popupOpen = true;
             box.showPopup();
             // Written while the popup is open, the new division is not shown until the pick guard
             // runs out; the change moves the clock on by 500 ms.
             r.v().ctx.act([](Tavrin& hub) { hub.tempo().setClockDiv(12); }); // while the popup is open
             r.v().timerCallback();
             popupOpen = false;
         },
         [&](ViewRig&) { clock += 500; }, [](ViewRig& r) { return r.v().seq->division.getSelectedId() == 12; }},
        {"the audio output starting", nullptr,
         [](ViewRig& r) {
             // A fake device type lets an output start without hardware. Once it runs, PLAY's
             // tooltip has nothing to say.
             r.rig.devices.addAudioDeviceType(std::make_unique<tv8test::FakeDeviceType>());
             r.rig.devices.setCurrentAudioDeviceType("Fake", true);
             juce::AudioDeviceManager::AudioDeviceSetup setup;
             setup.outputDeviceName = "fake";
             r.rig.devices.setAudioDeviceSetup(setup, true);
         },
         [](ViewRig& r) { return r.v().seq->btn[SeqSection::Play].getTooltip().isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ViewRig r;
        auto& v = r.v();
        CountingSection counter(v.ctx);
        v.sections.push_back(&counter);
        // The baseline is a first tick, then setup, then two more ticks, so the effects of setup
        // are shown before the change is made.
        v.timerCallback();
        if (c.setup)
            c.setup(r);
        v.timerCallback();
        v.timerCallback();
        // shown must be false here, so the true reading after the change comes from the change
        // alone.
        EXPECT_FALSE(c.shown(r)) << "shown before the change";
        const int before = counter.reads;
        c.change(r);
        v.timerCallback();
        // The tick after the change refreshes the sections exactly once more.
        EXPECT_EQ(counter.reads, before + 1);
        EXPECT_TRUE(c.shown(r));
        if (c.restsAfter) {
            EXPECT_TRUE(settle(v, counter));
        }
        // Cleanup under the lock: a running transport is stopped and any audio device closed
        // before the rig is destroyed.
        std::lock_guard lock(r.hub().mutex);
        if (r.hub().transport().seqRunning())
            r.hub().stopSequencer();
        r.rig.devices.closeAudioDevice();
    }
}

TEST(TavrinView, ThePressesReleasesAndWheelInTheViewReachTheNextTick)
{
    TV8_NEEDS_DISPLAY("mouse events need a window");
    ViewRig r;
    auto& v = r.v();
    CountingSection counter(v.ctx);
    v.sections.push_back(&counter);
    // On the desktop the view gets a peer, which delivers mouse events the way the window system
    // would.
    v.setVisible(true);
    v.addToDesktop(0);
    auto* peer = v.getPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(settle(v, counter));

    // On the page left of the stage, where nothing takes a click.
    const juce::Point<float> at(5, 300);
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    auto time = juce::Time::currentTimeMillis();
    // One wheel step of −0.25 on y, with no reversal, smoothing or inertia.
    const juce::MouseWheelDetails wheel{0.0f, -0.25f, false, false, false};
    const std::pair<const char*, std::function<void()>> events[] = {
        {"a press", [&] { peer->handleMouseEvent(mouse, at, juce::ModifierKeys::leftButtonModifier, 0, 0, ++time); }},
        {"a drag", [&] { peer->handleMouseEvent(mouse, at + juce::Point<float>(0, 3), juce::ModifierKeys::leftButtonModifier, 0, 0, ++time); }},
        {"a release", [&] { peer->handleMouseEvent(mouse, at, {}, 0, 0, ++time); }},
        {"the wheel", [&] { peer->handleMouseWheel(mouse, at, ++time, wheel); }},
    };
    // Each event, even one that nothing takes, must make the next tick refresh once, after which
    // the view settles again.
    for (const auto& [what, send] : events) {
        SCOPED_TRACE(what);
        const int before = counter.reads;
        send();
        v.timerCallback();
        EXPECT_EQ(counter.reads, before + 1);
        EXPECT_TRUE(settle(v, counter));
    }
    // A move alone changes nothing the refresh reads.
    const int before = counter.reads;
    // A move with no button held.
    peer->handleMouseEvent(mouse, at + juce::Point<float>(2, 0), {}, 0, 0, ++time);
    v.timerCallback();
    EXPECT_EQ(counter.reads, before);
    v.removeFromDesktop();
}

TEST(TavrinView, TheRecLineSaysWhatTheKeyboardDoes)
{
    GuiRig rig;
    auto& hub = rig.hub();
    // recStatusText reads the hub, so the lock is held for the whole test.
    std::lock_guard lock(hub.mutex);
    const juce::String off = juce::CharPointer_UTF8(
        "REC off \xe2\x80\x94 the keyboard just plays the instrument, nothing is written. Press REC to record into steps.");
    EXPECT_EQ(recStatusText(hub), off);

    hub.input().setRecArmed(true);
    hub.editingSeq = 2;
    // selectedStep 5.75 reads as step 5, because the fraction is dropped.
    hub.selectedStep = 5.75;
    EXPECT_EQ(recStatusText(hub),
              juce::String(juce::CharPointer_UTF8("\xe2\x97\x8f REC step \xe2\x80\x94 seq 2 \xc2\xb7 step 5 selected; "
                                                  "play a key (or type Z-row / Q-row) to write it and advance")));

    struct Case {
        const char* mode;
        bool quantize, chain;
        const char* words;
    };
    // Overdub names quantized or unquantized, and chain only when it is on; replace names neither
    // flag.
    const Case cases[] = {
        {"overdub", true, false, "OVERDUB \xc2\xb7 quantized"},
        {"overdub", false, true, "OVERDUB \xc2\xb7 unquantized \xc2\xb7 chain"},
        {"replace", false, true, "REPLACE"},
    };
    // While the transport runs, the line names the mode and flags and the playing sequence;
    // currentSequenceNumber 3 reads as seq 3.
    hub.startSequencer();
    {
        tv8::seq::EngineState es = *hub.transport().engineState();
        es.playback.currentSequenceNumber = 3;
        hub.transport().putEngineState(es);
    }
    for (const auto& c : cases) {
        hub.input().putRecMode(c.mode);
        hub.input().putRecQuantize(c.quantize);
        hub.selection().putChain(c.chain);
        const juce::String want = juce::String(juce::CharPointer_UTF8("\xe2\x97\x8f REC "))
                                  + juce::String(juce::CharPointer_UTF8(c.words))
                                  + juce::String(juce::CharPointer_UTF8(
                                      " \xe2\x80\x94 notes land on the step the transport is on, in seq 3"));
        EXPECT_EQ(recStatusText(hub), want) << c.words;
    }
    hub.stopSequencer();
}

TEST(TavrinView, PlayWithoutAnAudioOutputSaysWhyAtBothPlayButtonsTheTopBarAndTheStatusLine)
{
    ViewRig r;
    auto& v = r.v();
    auto& seqPlay = v.seq->btn[SeqSection::Play];
    auto& drumPlay = v.drums->playButton;
    auto& top = *v.topBar;
    const juce::String none = kNoAudioOutput;
    // Accent ink (the text) in the top bar's message area; the panel under it is drawn by the
    // page, so the section's own snapshot is clear there without it.
    const auto inkedPixels = [&top] {
        const juce::Image shot = top.createComponentSnapshot(top.noOutputArea);
        // Counts the pixels above half alpha in the message area.
        int n = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                n += shot.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        return n;
    };
    // Stopped and without an output, both play buttons' tooltips already give the reason. The
    // status line still belongs to REC, and the top bar stays blank.
    v.timerCallback();
    EXPECT_EQ(seqPlay.getTooltip(), none);
    EXPECT_EQ(drumPlay.getTooltip(), none);
    EXPECT_NE(v.recText, none) << "the transport is off: the line is REC's";
    EXPECT_EQ(top.noOutputText, "") << "the transport is off";
    EXPECT_EQ(inkedPixels(), 0);

    {
        std::lock_guard lock(r.hub().mutex);
        // PLAY is pressed through the conductor, and the transport runs even with no output.
        r.hub().conductor().seqPlayClick();
    }
    v.timerCallback();
    EXPECT_EQ(seqPlay.getButtonText(), "STOP");
    EXPECT_EQ(v.recText, none);
    EXPECT_EQ(top.noOutputText, none);
    // More than 300 inked pixels shows the message was actually drawn, not just stored.
    EXPECT_GT(inkedPixels(), 300) << "the message is drawn in the top bar";
    EXPECT_TRUE(top.noOutputArea.getBottom() <= TopSection::kHeight && top.noOutputArea.getRight() <= 140)
        << "inside the top bar, left of the first pill";

    // With an output running the words go, and the transport is left as it was.
    r.rig.devices.addAudioDeviceType(std::make_unique<tv8test::FakeDeviceType>());
    r.rig.devices.setCurrentAudioDeviceType("Fake", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "fake";
    ASSERT_EQ(r.rig.devices.setAudioDeviceSetup(setup, true), "");
    // The fake output must be running before the tick, so the tick sees it.
    ASSERT_TRUE(audioOutputRunning(r.rig.devices));
    v.timerCallback();
    EXPECT_EQ(seqPlay.getTooltip(), "");
    EXPECT_EQ(drumPlay.getTooltip(), "");
    {
        std::lock_guard lock(r.hub().mutex);
        EXPECT_TRUE(r.hub().transport().seqRunning());
        EXPECT_EQ(v.recText, recStatusText(r.hub()));
        EXPECT_EQ(top.noOutputText, "");
        r.hub().stopSequencer();
    }
    r.rig.devices.closeAudioDevice();
    v.timerCallback();
    EXPECT_EQ(top.noOutputText, "") << "the output is gone but the transport is off";
}

// ------ Keys

TEST(TavrinView, MirrorsTheHubsKeysWithoutSendingThemBack)
{
    ViewRig r;
    auto& v = r.v();
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().input().setRecArmed(true); // a note that reached the hub would be written and advance the step
        // highlightKey lights a key in the hub, and the tick mirrors it into keyboardState.
        r.hub().input().highlightKey(40, true);
    }
    const double step = r.hub().selectedStep;
    v.timerCallback();
    EXPECT_TRUE(v.keyboardState.isNoteOn(1, 40));
    // stepEntryKeys stays empty: the mirrored note did not go back into the hub as if played, or
    // REC would have written it.
    EXPECT_TRUE(r.hub().input().stepEntryKeys().empty());
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().input().highlightKey(40, false);
    }
    v.timerCallback();
    EXPECT_FALSE(v.keyboardState.isNoteOn(1, 40));
    // mirroring is clear again once the tick is done.
    EXPECT_FALSE(v.mirroring);

    // The on-screen keys do reach the hub.
    v.keyboardState.noteOn(1, 30, 1.0f);
    // A note on keyboardState, as the on-screen keys make, does reach the hub: it lights the key,
    // enters step entry and raises the dirty flag.
    EXPECT_EQ(r.hub().panel().highlightedKeys().count(30), 1u);
    EXPECT_EQ(r.hub().input().stepEntryKeys(), std::set<int>{30});
    EXPECT_TRUE(r.rig.hooks.dirty.load());
    v.keyboardState.noteOff(1, 30, 0.0f);
    EXPECT_EQ(r.hub().panel().highlightedKeys().count(30), 0u);
    EXPECT_EQ(r.hub().selectedStep, step + 1); // written and advanced
}

TEST(TavrinView, TheOctaveComesFromTheStoreAndGoesBackToIt)
{
    struct Case {
        std::optional<std::string> stored;
        int octave;
        const char* written;
    };
    // Stored text is read as a leading number. Junk, non-finite values and ones too large to hold,
    // such as 1e309, give 0. A fraction is cut toward zero (2.9 → 2, −0.5 → 0), the result is kept
    // within −1..3 (−7 → −1), and the cleaned value is written back.
    const Case cases[] = {
        {std::nullopt, 0, "0"}, {"abc", 0, "0"},      {"2", 2, "2"},       {"2abc", 2, "2"}, {"Infinity", 0, "0"},
        {"NaN", 0, "0"},        {"1e309", 0, "0"},    {"-7", -1, "-1"},    {"2.9", 2, "2"},  {"-0.5", 0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        ViewRig r(c.stored);
        EXPECT_EQ(r.v().kbOctave, c.octave);
        EXPECT_EQ(r.storedOctave(), std::optional<std::string>(c.written));
    }

    ViewRig r(std::string("2"));
    auto& v = r.v();
    // Octave 2 starts the keyboard at note 48 and spans three octaves to 84; the range text runs
    // from C3 to C6.
    EXPECT_EQ(v.kbRangeText(), juce::String(juce::CharPointer_UTF8("C3\xe2\x80\x93" "C6")));
    EXPECT_EQ(v.keyboard.getRangeStart(), 48);
    EXPECT_EQ(v.keyboard.getRangeEnd(), 84);
    EXPECT_EQ(v.keyboard.getLowestVisibleKey(), 48);
    // Requests outside −1..3 are held at the limit, and the button pointing past the limit is
    // disabled.
    v.setKbOctave(7);
    EXPECT_EQ(v.kbOctave, 3);
    EXPECT_FALSE(v.octUp.isEnabled());
    EXPECT_TRUE(v.octDown.isEnabled());
    v.octDown.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(v.kbOctave, 2);
    v.setKbOctave(-5);
    EXPECT_EQ(v.kbOctave, -1);
    EXPECT_FALSE(v.octDown.isEnabled());
    EXPECT_TRUE(v.octUp.isEnabled());
    // Each octave change is written back to the store.
    EXPECT_EQ(r.storedOctave(), std::optional<std::string>("-1"));
    v.setKbOctave(0);
    // Octave 0 sits 24 notes below octave 2, so the range text runs from C1 to C4.
    EXPECT_EQ(v.kbRangeText(), juce::String(juce::CharPointer_UTF8("C1\xe2\x80\x93" "C4")));
}

TEST(TavrinView, TheComputerKeyboardPlaysTwoRowsAtTheOctave)
{
    TV8_NEEDS_DISPLAY("key states are read from the X server");
    struct Case {
        int octave;
        char key;
        int note;
    };
    // At octave 0 the lower row starts at 24 (z) and the upper at 36 (q), and each octave adds 12.
    // So z is 60 at octave 3 and 12 at −1, and e, the fifth key of the upper row, is 40 + 12 = 52
    // at octave 1.
    const Case cases[] = {
        {0, 'z', 24}, {0, '/', 40}, {0, 'q', 36}, {0, 'i', 48}, {0, ',', 36}, {0, ';', 39},
        {3, 'z', 60}, {3, 'i', 84}, {-1, 'z', 12}, {1, 'e', 52},
    };
    ViewRig r;
    auto& v = r.v();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " at octave " + std::to_string(c.octave));
        v.setKbOctave(c.octave);
        EXPECT_TRUE(v.keyPressed(key(c.key)));
        EXPECT_EQ(v.heldKeys.at(c.key), c.note);
        EXPECT_EQ(r.hub().panel().highlightedKeys(), std::set<int>{c.note});
        // With no key down, keyStateChanged releases every held key and returns true to say it
        // used the event.
        EXPECT_TRUE(v.keyStateChanged(false)); // no key is down on the X server
        EXPECT_TRUE(r.hub().panel().highlightedKeys().empty());
        EXPECT_TRUE(v.heldKeys.empty());
    }

    // A held key repeats: one note only. The octave moving under a held key ends the note it started.
    v.setKbOctave(0);
    // A held key's repeat sends the same press again, but heldKeys keeps one entry and only one
    // note plays.
    EXPECT_TRUE(v.keyPressed(key('z')));
    EXPECT_TRUE(v.keyPressed(key('z')));
    EXPECT_EQ(v.heldKeys.size(), 1u);
    // Raising the octave under the held z: the next key-state check ends the note z started at the
    // old octave, and no note stays lit.
    v.octUp.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(v.kbOctave, 1);
    EXPECT_TRUE(v.keyStateChanged(false));
    EXPECT_TRUE(r.hub().panel().highlightedKeys().empty());
    // A second check with nothing held returns false.
    EXPECT_FALSE(v.keyStateChanged(false));

    // Keys outside the map are not used.
    EXPECT_FALSE(v.keyPressed(key('a')));
    EXPECT_FALSE(v.keyPressed(key('1')));
}

// Every key of the two rows, as the README's table lists them: each climbs one semitone
// from its row's C (C1 and C2 at octave 0), so a key missing or out of order shows here.
TEST(TavrinView, EveryKeyOfTheTwoRowsPlaysTheNextSemitone)
{
    TV8_NEEDS_DISPLAY("key states are read from the X server");
    struct Row {
        const char* keys;
        int first;
    };
    const Row rows[] = {{"zsxdcvgbhnjm,l.;/", 24}, {"q2w3er5t6y7ui", 36}};
    ViewRig r;
    auto& v = r.v();
    v.setKbOctave(0);
    for (const auto& row : rows) {
        int note = row.first;
        // note climbs by one with each key, and the hub must show only that note while the key is
        // down.
        for (const char* k = row.keys; *k != 0; ++k, ++note) {
            SCOPED_TRACE(std::string(1, *k));
            EXPECT_TRUE(v.keyPressed(key(*k)));
            EXPECT_EQ(r.hub().panel().highlightedKeys(), std::set<int>{note});
            EXPECT_TRUE(v.keyStateChanged(false));
        }
    }
}

TEST(TavrinView, ShortcutsGoToTheProjectFilesAndControlNeverPlays)
{
    ViewRig r;
    auto& v = r.v();
    // What the file commands ask and choose, answered with "Continue" at once.
    std::vector<std::string> log;
    // The dialogs are replaced: ask logs its title and answers yes at once, while choose only
    // logs, so no file is ever picked.
    v.files->ask = [&](juce::MessageBoxIconType, const juce::String& title, const juce::String&, const juce::String&,
                       const juce::String&, std::function<void()> onYes) {
        log.push_back("ask " + title.toStdString());
        onYes();
    };
    v.files->choose = [&](const juce::String& title, const juce::File&, const juce::String&, int,
                          std::function<void(const juce::File&)>) { log.push_back("choose " + title.toStdString()); };
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    using Log = std::vector<std::string>;
    const Log saveAs = {"choose Save the project as"};
    // Ctrl+N asks to start over. Ctrl+O asks, then opens the chooser. Ctrl+S goes to Save As on
    // untitled work, with or without Shift and in either case of s. The other Ctrl combinations
    // are left unused.
    struct Case {
        char code;
        int mods;
        bool used;
        Log log;
    };
    // Each key is pressed on changed untitled work.
    const Case cases[] = {
        {'n', ctrl, true, {"ask Start over?"}},
        {'o', ctrl, true, {"ask Start over?", "choose Open a project"}},
        {'s', ctrl, true, saveAs},
        {'s', ctrl | shift, true, saveAs},
        {'S', ctrl | shift, true, saveAs},
        {'n', ctrl | shift, false, {}},
        {'o', ctrl | shift, false, {}},
        {'s', ctrl | alt, false, {}},
        {'z', ctrl, false, {}},
        {'q', ctrl, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.code) + " mods " + std::to_string(c.mods));
        {
            std::lock_guard lock(r.hub().mutex);
            // Setting the tempo before each press marks the work as changed, which is why the
            // start-over question is asked each time.
            r.hub().tempo().setTempo(133);
        }
        log.clear();
        EXPECT_EQ(v.keyPressed(juce::KeyPress(c.code, juce::ModifierKeys(c.mods), 0)), c.used);
        EXPECT_EQ(log, c.log);
        // No Ctrl press, used or not, holds a key or lights a note.
        EXPECT_TRUE(v.heldKeys.empty());
        EXPECT_TRUE(r.hub().panel().highlightedKeys().empty());
    }

    // Space plays and stops through the lock.
    r.rig.takeDirty();
    // takeDirty cleared the flag just before, so the raise checked below comes from Space.
    EXPECT_TRUE(v.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(r.hub().transport().seqRunning());
    EXPECT_TRUE(r.rig.hooks.dirty.load());
    EXPECT_TRUE(v.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_FALSE(r.hub().transport().seqRunning());
}

TEST(TavrinView, ATextEditorWithTheFocusGetsEveryKey)
{
    TV8_NEEDS_DISPLAY("keyboard focus needs a window");
    ViewRig r;
    juce::TextEditor editor;
    editor.setBounds(0, 0, 200, 30);
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.grabKeyboardFocus();
    tv8test::pump(50);
    // If the window system gives the editor no focus, the test has nothing to check and is
    // skipped.
    if (juce::Component::getCurrentlyFocusedComponent() != &editor)
        GTEST_SKIP() << "the X server gave the editor no focus";
    // With focus in a text editor, the view declines both z and Space: no note lights and the
    // transport stays stopped.
    EXPECT_FALSE(r.v().keyPressed(key('z')));
    EXPECT_FALSE(r.v().keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(r.hub().panel().highlightedKeys().empty());
    EXPECT_FALSE(r.hub().transport().seqRunning());
    editor.removeFromDesktop();
}

// ------ Page painting

TEST(TavrinView, PaintsThePageTheKeyboardPanelAndItsTexts)
{
    ViewRig r;
    auto& v = r.v();
    v.timerCallback();
    const int s = v.tavrinHeight();
    const auto img = tv8test::snapshot(v.pageComponent);
    // The page colour shows on both sides of the stage and beside the keyboard, the panel colour
    // inside the keyboard panel, and rule lines along its edges and top.
    EXPECT_EQ(img.getPixelAt(5, 300), juce::Colour(0xff3e3e3e));
    EXPECT_EQ(img.getPixelAt(910, 300), juce::Colour(0xff3e3e3e));
    EXPECT_EQ(img.getPixelAt(5, s + 100), juce::Colour(0xff3e3e3e));
    EXPECT_EQ(img.getPixelAt(20 + 600, s + 125), juce::Colour(0xffe8e4dc));
    EXPECT_EQ(img.getPixelAt(20 + 860, s + 140), juce::Colour(0xffe8e4dc));
    EXPECT_EQ(img.getPixelAt(20, s + 90), pal().rule);
    EXPECT_EQ(img.getPixelAt(20 + 876, s + 90), pal().rule);
    EXPECT_EQ(img.getPixelAt(20 + 400, s + 8), pal().rule);
    // The texts: REC line, range, help line and wheel labels carry ink.
    const juce::Colour panel(0xffe8e4dc);
    // anyInk looks for any pixel other than the panel colour in each text's box.
    EXPECT_TRUE(tv8test::anyInk(img, {20 + 200, s + 17, 400, 11}, panel));
    EXPECT_TRUE(tv8test::anyInk(img, {20 + 51, s + 12, 52, 16}, panel));
    EXPECT_TRUE(tv8test::anyInk(img, {20 + 11, s + 150, 855, 20}, panel));
    EXPECT_TRUE(tv8test::anyInk(img, {20 + 11, s + 116, 50, 20}, panel));
    // The pressed key is lit in the accent colour.
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().input().highlightKey(24, true);
    }
    v.timerCallback();
    const auto lit = tv8test::snapshot(v.pageComponent);
    // A tolerance of 20 per channel is loose enough to allow for the key's shading.
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) < 20 && std::abs(a.getGreen() - b.getGreen()) < 20
               && std::abs(a.getBlue() - b.getBlue()) < 20;
    };
    // x 49 lies inside the first white key, near its bottom. At octave 0 the keyboard starts at
    // 24, so that first key is the lit one.
    EXPECT_TRUE(near(lit.getPixelAt(30 + 19, s + 32 + 75), col::accent)) << lit.getPixelAt(30 + 19, s + 107).toString();
    EXPECT_FALSE(near(img.getPixelAt(30 + 19, s + 32 + 75), col::accent));
    // x 88 is 58 px into the keyboard, past the first white key's 857 / 22 ≈ 39 px, so it lies in
    // the second white key.
    EXPECT_FALSE(near(lit.getPixelAt(30 + 58, s + 32 + 75), col::accent)); // the next white key
}

TEST(TavrinView, TheHelpLineIsDarkEnoughAndLargeEnoughToRead)
{
    // Contrast as the web's accessibility guidelines define it: 4.5:1 for body text.
    auto luminance = [](juce::Colour c) {
        auto lin = [](juce::uint8 v) {
            const double x = v / 255.0;
            // Converts an sRGB channel to linear light, as the relative-luminance formula
            // requires.
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.getRed()) + 0.7152 * lin(c.getGreen()) + 0.0722 * lin(c.getBlue());
    };
    ViewRig r;
    auto& v = r.v();
    v.timerCallback();
    const int s = v.tavrinHeight();
    const auto img = tv8test::snapshot(v.pageComponent);
    const juce::Colour panel(0xffe8e4dc);
    const juce::Rectangle<int> help{20 + 11, s + 150, 855, 20};
    double darkest = 1;
    int firstRow = -1, lastRow = -1;
    for (int y = help.getY(); y < help.getBottom(); ++y)
        for (int x = help.getX(); x < help.getRight(); ++x) {
            const juce::Colour c = img.getPixelAt(x, y);
            darkest = std::min(darkest, luminance(c));
            // Rows holding any pixel other than the panel colour mark the text's first and last
            // rows.
            if (c != panel) {
                firstRow = firstRow < 0 ? y : firstRow;
                lastRow = y;
            }
        }
    // The contrast ratio is (L1 + 0.05) / (L2 + 0.05), taken between the panel and the darkest
    // pixel of the line.
    EXPECT_GE((luminance(panel) + 0.05) / (darkest + 0.05), 4.5);
    // Two lines of 10 px: from the first line's capitals to the second one's descenders.
    EXPECT_GE(lastRow - firstRow + 1, 18);
}

TEST(TavrinView, TheColumnPicturesLieWhereTheFoldsLeaveThem)
{
    // Picture 4 drawn alone at the page's scale, for comparing rows.
    const auto roll = decodePicture(Tv8Panels::Panel_Pianlo_Roll_png, Tv8Panels::Panel_Pianlo_Roll_pngSize);
    ASSERT_TRUE(roll.isValid());
    juce::Image alone(juce::Image::RGB, 877, 1038, true);
    {
        juce::Graphics g(alone);
        g.setColour(pal().page);
        g.fillAll();
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImageTransformed(roll, juce::AffineTransform::scale(0.5f));
    }
    // True when all 877 pixels of row ya in a equal those of row yb in b.
    auto sameRow = [](const juce::Image& a, int ya, const juce::Image& b, int yb) {
        for (int x = 0; x < 877; ++x)
            if (a.getPixelAt(x, ya) != b.getPixelAt(x, yb))
                return false;
        return true;
    };
    // A row of the piano-roll picture that has ink in it.
    int inked = -1;
    for (int y = 0; y < alone.getHeight() && inked < 0; ++y)
        if (tv8test::anyInk(alone, {0, y, 877, 1}, pal().page))
            inked = y;
    ASSERT_GE(inked, 0);

    struct Case {
        const char* name;
        bool vo, ch;
        int bare;
    };
    for (const auto& c : {Case{"folds closed", false, false, 40}, Case{"VOICE & DELAY and CHIP MODE open", true, true, 294}}) {
        SCOPED_TRACE(c.name);
        // The bare band is 40 px with VOICE & DELAY closed and 124 open, plus 170 when CHIP MODE
        // is open.
        const int v = (c.vo ? 124 : 40) + (c.ch ? 170 : 0);
        EXPECT_EQ(v, c.bare);
        // 1712 plus the band is the height drawn here, and the picture's last row, 1037, must land
        // on the page's last row.
        const int height = 1712 + v;
        juce::Image page(juce::Image::RGB, 877, height, true);
        {
            juce::Graphics g(page);
            TavrinView::paintPanelBackground(g, {0, 0, 877, height}, false, false, v);
        }
        // From y 634, the band and the 40 px below it must be plain page colour, with none of the
        // picture drawn there.
        for (int y = 634; y < 634 + v + 40; ++y)
            ASSERT_FALSE(tv8test::anyInk(page, {0, y, 877, 1}, pal().page)) << "row " << y;
        // The piano roll starts right after that gap, so its rows match the reference rows shifted
        // down by rollTop.
        const int rollTop = 634 + v + 40;
        EXPECT_TRUE(sameRow(page, rollTop + inked, alone, inked));
        EXPECT_TRUE(sameRow(page, rollTop + 500, alone, 500));
        EXPECT_TRUE(sameRow(page, height - 1, alone, 1037));
    }
}

TEST(TavrinView, WheelValuesAndLongLinesReadAsTheyShould)
{
    // Pitch is 200 cents per unit: −0.5 → −100 ct and 1 → 200 ct. Mod is a percentage, and NaN
    // reads as 0 %.
    EXPECT_EQ(TavrinView::pitchValueText(-0.5), "-100 ct");
    EXPECT_EQ(TavrinView::pitchValueText(1), "200 ct");
    EXPECT_EQ(TavrinView::modValueText(0.333), "33 %");
    EXPECT_EQ(TavrinView::modValueText(0.005), "1 %");
    EXPECT_EQ(TavrinView::modValueText(std::nan("")), "0 %");

    const auto font = monoFont(9, false);
    const juce::String longLine = juce::String::repeatedString("REC OVERDUB quantized chain ", 12);
    // The line is made wider than 855 px first, so the cut is really exercised.
    ASSERT_GT(font.getStringWidthFloat(longLine), 855.0f);
    // curtailed shortens the text and ends it with ... so it fits the width, and returns a line
    // that already fits unchanged.
    const auto shown = TavrinView::curtailed(font, longLine, 855);
    EXPECT_TRUE(shown.endsWith("...")) << shown;
    EXPECT_LE(font.getStringWidthFloat(shown), 855.0f);
    EXPECT_EQ(TavrinView::curtailed(font, "REC off", 855), "REC off");

    // Every text the panel draws exists in the face it is drawn with, but the bullet, which is
    // drawn as a disc.
    GuiRig rig;
    ViewRig r;
    EXPECT_EQ(tv8test::missingGlyphs(font, r.v().helpText()), "");
    // The separate GuiRig gives recStatusText a fresh hub to read.
    EXPECT_EQ(tv8test::missingGlyphs(font, recStatusText(rig.hub())), "");
    EXPECT_EQ(tv8test::missingGlyphs(labelFont(11, true), r.v().kbRangeText()), "");
    EXPECT_EQ(tv8test::missingGlyphs(font, juce::CharPointer_UTF8("\xe2\x80\x94\xc2\xb7")), "");
}

TEST(TavrinView, TheHelpLineFollowsTheOctave)
{
    // Octave 1 raises both the range and the named key rows by one octave: C2 to C5, with the rows
    // at C2 and C3.
    ViewRig r(std::string("1"));
    const auto help = r.v().helpText();
    EXPECT_TRUE(help.startsWith(juce::CharPointer_UTF8("3 octaves, C2\xe2\x80\x93" "C5 (or type: Z S X D C V G B H N J M = C2 "
                                                       "octave, Q 2 W 3 E R 5 T 6 Y 7 U = C3 octave; OCT - / OCT + move them)")))
        << help;
    EXPECT_TRUE(help.endsWith("always plays the instrument live"));
}

// ------ Scrolling and destruction

TEST(TavrinView, ARightButtonDragScrollsThePage)
{
    ViewRig r;
    auto& v = r.v();
    // Ticks are stopped so that no refresh moves anything during the drag.
    v.stopTicks();
    auto& target = *v.drums;
    // The pointer at a screen y; the component moves under it as the page scrolls.
    auto event = [&](juce::ModifierKeys mods, float screenY) {
        const auto at = target.getLocalPoint(nullptr, juce::Point<float>(100, screenY));
        return tv8test::mouseEvent(target, at, at, 1, true, mods);
    };
    v.viewport.setViewPosition(0, 100);
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // Dragging the pointer 50 px up scrolls the view 50 px down, from 100 to 150.
    v.middleDrag.mouseDown(event(right, 300));
    v.middleDrag.mouseDrag(event(right, 250));
    EXPECT_EQ(v.viewport.getViewPositionY(), 150);
    v.middleDrag.mouseDrag(event(right, 400));
    EXPECT_EQ(v.viewport.getViewPositionY(), 0); // held at the top
    v.middleDrag.mouseUp(event({}, 400));
    // After the release, a drag that still carries the right-button flag does nothing until a new
    // press.
    v.middleDrag.mouseDrag(event(right, 100));
    EXPECT_EQ(v.viewport.getViewPositionY(), 0);

    const auto middle = juce::ModifierKeys::middleButtonModifier;
    // A middle-button drag does not scroll.
    v.middleDrag.mouseDown(event(middle, 300));
    v.middleDrag.mouseDrag(event(middle, 100));
    EXPECT_EQ(v.viewport.getViewPositionY(), 0);
    v.middleDrag.mouseUp(event({}, 100));

    // A drag that starts on the page itself scrolls the same way.
    v.viewport.setViewPosition(0, 0);
    auto& page = v.pageComponent;
    auto inPage = [&](juce::ModifierKeys mods, float screenY) {
        const auto at = page.getLocalPoint(nullptr, juce::Point<float>(100, screenY));
        return tv8test::mouseEvent(page, at, at, 1, true, mods);
    };
    // Starting on the page component itself, a 300 px drag up scrolls the view by 300.
    v.middleDrag.mouseDown(inPage(right, 900));
    v.middleDrag.mouseDrag(inPage(right, 600));
    EXPECT_EQ(v.viewport.getViewPositionY(), 300);
    v.middleDrag.mouseUp(inPage({}, 600));
}

TEST(TavrinView, DestructionFlushesTheFilesFirstAndDropsTheLook)
{
    {
        ViewRig r;
        // While the view lives, its look is both the default look and its own.
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &r.v().look);
        EXPECT_EQ(&r.v().getLookAndFeel(), &r.v().look);
        // The folder is deleted first, so finding the file afterwards proves the destructor wrote
        // it.
        r.recovery().deleteRecursively();
        r.view.reset();
        // The pair is written even though no tick came since the start.
        EXPECT_TRUE(r.recovery().getChildFile("current.tavrin").existsAsFile());
    }
    // Once the view is gone, the default look is no longer a TavrinLook.
    EXPECT_EQ(dynamic_cast<TavrinLook*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST(TavrinView, TheClearAndFileHooksOpenTheirMenus)
{
    ViewRig r;
    auto& v = r.v();
    v.stopTicks();
    // CLEAR toggles the menu: the first click opens it on the page component and lights the
    // button, and the second closes it.
    v.globals->clear.triggerClick();
    tv8test::pump(5);
    EXPECT_TRUE(v.clearMenu->isVisible());
    EXPECT_EQ(v.clearMenu->getParentComponent(), &v.pageComponent);
    EXPECT_TRUE(v.globals->clear.getToggleState());
    v.globals->clear.triggerClick();
    tv8test::pump(5);
    EXPECT_FALSE(v.clearMenu->isVisible());
    // The menu sits 4 px under the CLEAR button, in the page's coordinates.
    const auto button = v.pageComponent.getLocalArea(&v.globals->clear, v.globals->clear.getLocalBounds());
    EXPECT_EQ(v.clearMenu->getBounds(), juce::Rectangle<int>(button.getX(), button.getBottom() + 4, 312, 262));

    // The drums pill drags the drums' part file out.
    std::vector<juce::File> dragged;
    v.files->startDrag = [&](const juce::File& f, juce::Component& source) {
        dragged.push_back(f);
        EXPECT_EQ(&source, v.drums.get());
    };
    // Index 4 with the drums component starts a drag of the drums' part file. The startDrag hook
    // was replaced, so the test only records the file and its source.
    v.topBar->onDragMidi(4, *v.drums);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_TRUE(dragged[0].getFileName().endsWith("DRUMS.mid"));
    // The MIDI file written for the drag is removed after the check.
    dragged[0].deleteFile();
    // The FILE menu needs a display. dismissAllActiveMenus returns true only when a menu was open
    // to dismiss.
    if (tv8test::haveDisplay()) {
        v.globals->file.triggerClick();
        tv8test::pump(5);
        EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()); // FILE opened the File menu
    }
}

TEST(Tavrin8App, MidiActivityTextDescribesTheLastMessage)
{
    // The low byte is the MIDI status byte: 0x90 is note on channel 1, 0x81 note off channel 2,
    // 0xC3 program change channel 4, and 0xFA a byte JUCE gives no name. The data bytes follow,
    // for example 0x3C for key 60 (C3) and 0x64 for velocity 100. A zero word gives empty text,
    // and the second argument is shown as (#7).
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0u, ""},
        {0x03643C90u, "Note on C3 Velocity 100 Channel 1  (#7)"},
        {0x03003C81u, "Note off C3 Velocity 0 Channel 2  (#7)"},
        {0x020005C3u, "Program change 5 Channel 4  (#7)"},
        {0x010000FAu, "fa  (#7)"}, // JUCE shows what it does not name as hex
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(midiActivityText(word, 7), text) << word;
}
