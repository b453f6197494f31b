// The drum section on the GUI rig: the KIT and BEATS menus as built, the beat arrows, every
// handler against its hub operation, the refresh's texts, tooltips, lamps and pills, the
// voice selection with its knobs, the knob texts against Python and the layout's rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "GuiRig.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "app/twist/Twist.h"
#include "gui/Display.h"
#include "gui/look/Fonts.h"
#include "gui/look/TavrinLook.h"
#include "gui/sections/drums/DrumSection.h"
#include "sounds/DrumSettings.h"
#include "support/RecordingIo.h"

using namespace tv8::gui;
using tv8test::GuiRig;

namespace {

// A DrumSection on a GuiRig whose IO port records the calls made to it. Menus are caught instead
// of opened, and the construction's dirty flag is cleared, so each test sees only what its own
// actions raise.
struct SectionRig {
    TavrinLook look; // before the section, which draws with it
    // Points into the RecordingIo that the GuiRig owns once the port is moved in; valid while rig
    // lives.
    tv8test::RecordingIo* io = nullptr;
    std::unique_ptr<GuiRig> rig;
    // A unique_ptr, so a test can destroy the section while the menu callbacks it handed out are
    // still held in shown.
    std::unique_ptr<DrumSection> section;
    std::vector<std::pair<juce::String, std::function<void(int)>>> shown; // menus "opened"

    SectionRig()
    {
        auto port = std::make_unique<tv8test::RecordingIo>();
        io = port.get();
        rig = std::make_unique<GuiRig>(std::move(port));
        section = std::make_unique<DrumSection>(rig->ctx);
        section->setLookAndFeel(&look);
        // No menu opens: the name of the button it was opened from and the choice callback are
        // kept. A test picks an item by calling the callback with its id, or with 0 for a
        // dismissed menu.
        section->showMenu = [this](juce::PopupMenu, juce::Component& at, std::function<void(int)> chosen) {
            shown.emplace_back(at.getName(), std::move(chosen));
        };
        // The width that heightFor maps to the section's full height of 710.
        section->setBounds(0, 0, 877, 710);
        section->setVisible(true);
        refresh(true);
        // The construction's refresh may raise the flag; clearing it leaves each test only what it
        // raises itself.
        rig->takeDirty();
    }

    ~SectionRig()
    {
        // section is null when a test has reset it.
        if (section)
            section->setLookAndFeel(nullptr);
    }

    tv8::app::Tavrin& hub() { return rig->hub(); }
    DrumSection& s() { return *section; }
    void refresh(bool dirty = true)
    {
        std::lock_guard lock(hub().mutex);
        section->refresh(hub(), dirty);
    }
    // Runs f on the hub under the mutex and returns what f returns, so the tests' checks read the
    // hub under the lock.
    template <typename F>
    auto locked(F&& f)
    {
        std::lock_guard lock(hub().mutex);
        return f(hub());
    }
};

// Every item of a menu, submenus flattened, with the submenu it came from.
struct Item {
    juce::String sub, text;
    int id;
    bool ticked, header;
};

// Submenus are flattened by recursion; each inner item takes the text of the submenu that directly
// holds it.
std::vector<Item> items(const juce::PopupMenu& menu, const juce::String& sub = {})
{
    std::vector<Item> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& i = it.getItem();
        if (i.subMenu != nullptr) {
            out.push_back({sub, i.text, 0, false, false});
            for (auto& inner : items(*i.subMenu, i.text))
                out.push_back(inner);
        } else {
            out.push_back({sub, i.text, i.itemID, i.isTicked, i.isSectionHeader});
        }
    }
    return out;
}

// All 11 lanes × 16 steps of a pattern as 176 characters, x for a set step, so two patterns
// compare as strings.
std::string lanesOf(tv8::app::Tavrin& hub, int pattern)
{
    std::string s;
    for (int lane = 0; lane < 11; ++lane)
        for (int step = 0; step < 16; ++step)
            s += hub.drums().drumStepState(pattern, lane, step).first ? 'x' : '.';
    return s;
}

tv8::json::Value parsed(const std::string& text)
{
    tv8::json::Value v;
    // Parse errors are not reported; the tests pass well-formed literals.
    tv8::json::parse(text, v, nullptr);
    return v;
}

} // namespace

// ------ Menus and arrows

TEST(DrumSection, TheKitMenuListsTheFactoryKitAndTheTableAndTicksTheLoadedOne)
{
    // Menu id 1 is the factory kit and id n ≥ 2 loads table kit n - 2; after a refresh the button
    // text and the tick follow the loaded kit.
    SectionRig r;
    EXPECT_EQ(r.s().kitButton.getButtonText(), "Kit: Tavrin");
    auto menu = items(r.s().kitMenu());
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, "Tavrin (factory)");
    EXPECT_EQ(menu[0].id, 1);
    EXPECT_TRUE(menu[0].ticked);
    EXPECT_TRUE(menu[1].text.startsWith("Boom  -  ")) << menu[1].text;
    EXPECT_TRUE(menu[2].text.startsWith("Club  -  ")) << menu[2].text;
    EXPECT_EQ(menu[1].id, 2);
    EXPECT_EQ(menu[2].id, 3);

    // The button only shows the menu; the choice arrives later and loads kit id - 2.
    r.s().kitButton.triggerClick();
    // triggerClick arrives through the message loop, so the loop is pumped before shown is read.
    tv8test::pump(5);
    ASSERT_EQ(r.shown.size(), 1u);
    // Id 2 is table kit 0, Boom, and loading it raises the flag.
    r.shown[0].second(2);
    EXPECT_TRUE(r.rig->takeDirty());
    r.refresh();
    EXPECT_EQ(r.s().kitButton.getButtonText(), "Kit: Boom");
    menu = items(r.s().kitMenu());
    EXPECT_FALSE(menu[0].ticked);
    EXPECT_TRUE(menu[1].ticked);

    // A dismissed menu changes nothing; id 1 is the factory kit.
    r.s().kitChosen(0);
    // Id 0 raises no flag and keeps Boom.
    EXPECT_FALSE(r.rig->takeDirty());
    EXPECT_EQ(r.locked([](auto& hub) { return hub.drums().kitName(); }), "Boom");
    r.s().kitChosen(1);
    r.refresh();
    EXPECT_EQ(r.s().kitButton.getButtonText(), "Kit: Tavrin");

    // A section gone before the choice arrives does nothing.
    r.s().kitButton.triggerClick();
    tv8test::pump(5);
    // The section is destroyed while its callback is kept in shown.
    r.section.reset();
    r.shown.back().second(3);
    EXPECT_EQ(r.locked([](auto& hub) { return hub.drums().kitName(); }), "Tavrin");
}

TEST(DrumSection, AnEmptyKitTableLeavesTheFactoryItem)
{
    SectionRig r;
    // A table getter that returns null.
    r.s().kitTable = [] { return static_cast<const tv8::json::Value*>(nullptr); };
    const auto menu = items(r.s().kitMenu());
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, "Tavrin (factory)");
}

TEST(DrumSection, TheBeatsMenuGroupsTheTableByStyleAndLoadsWhatIsPicked)
{
    SectionRig r;
    // Pattern 5 is selected, so the header names it and the chosen beat goes into it.
    r.locked([](auto& hub) { hub.bankClick(5, false); });
    const auto menu = items(r.s().beatsMenu());
    ASSERT_FALSE(menu.empty());
    EXPECT_TRUE(menu[0].header);
    EXPECT_EQ(menu[0].text, "into pattern 5 (the selected)");
    std::vector<juce::String> styles;
    int beats = 0;
    // Submenu entries (id 0, not a header) are the styles; each item with a positive id is a beat.
    for (const auto& i : menu) {
        if (i.id == 0 && !i.header)
            styles.push_back(i.text);
        beats += i.id > 0;
    }
    const std::vector<juce::String> expected = {
        "Boom bap", "Trap", "Lo-fi", "House", "Techno", "Drum & Bass", "Dubstep", "UK garage", "Breakbeat", "Electro",
        "Funk", "Rock & pop", "Reggaeton", "Afro", "Dancehall", "Latin", "Synthwave",
        juce::CharPointer_UTF8("Fills \xc2\xb7 Toms"), juce::CharPointer_UTF8("Fills \xc2\xb7 Snare"),
        juce::CharPointer_UTF8("Fills \xc2\xb7 Builds"), juce::CharPointer_UTF8("Fills \xc2\xb7 Breaks & stops"),
        juce::CharPointer_UTF8("Fills \xc2\xb7 Genre")};
    EXPECT_EQ(styles, expected);
    EXPECT_EQ(beats, 136);
    // menu[1] is the first style's entry, so menu[2] is the first beat with id 1: ids are table
    // indices plus 1.
    EXPECT_EQ(menu[2].sub, "Boom bap");
    EXPECT_EQ(menu[2].text, "Classic   90 bpm");
    EXPECT_EQ(menu[2].id, 1);

    // The third beat of the Trap menu, chosen: exactly that beat, ticked next time.
    std::vector<Item> trap;
    for (const auto& i : menu)
        if (i.sub == "Trap")
            trap.push_back(i);
    ASSERT_GE(trap.size(), 3u);
    const int id = trap[2].id;
    // Pattern 5 is emptied before the pick, so lanesOf shows the beat alone.
    r.locked([](auto& hub) { hub.edit().tfClearDrums(); });
    r.s().beatsButton.triggerClick();
    tv8test::pump(5);
    ASSERT_EQ(r.shown.size(), 1u);
    r.shown[0].second(id);
    // The beat index is the id less 1.
    EXPECT_EQ(r.s().beatIndex, id - 1);
    const std::string picked = r.locked([](auto& hub) { return lanesOf(hub, 5); });
    // Loading table index id - 1 by hand onto an emptied pattern 5 gives the same lanes, so the
    // menu loaded exactly that beat.
    r.locked([id](auto& hub) {
        hub.edit().tfClearDrums();
        hub.drums().drumLoadBeat(id - 1);
    });
    EXPECT_EQ(picked, r.locked([](auto& hub) { return lanesOf(hub, 5); }));
    // The next table index changes the lanes, so the comparison above can tell beats apart.
    r.locked([id](auto& hub) { hub.drums().drumLoadBeat(id); });
    EXPECT_NE(picked, r.locked([](auto& hub) { return lanesOf(hub, 5); })) << "the next beat differs";
    // Exactly one item, the picked beat, is ticked.
    int ticked = 0;
    for (const auto& i : items(r.s().beatsMenu()))
        if (i.ticked) {
            ++ticked;
            EXPECT_EQ(i.id, id);
        }
    EXPECT_EQ(ticked, 1);
    // The tooltip names the beat without its tempo (the text before the three-space gap), then its
    // style.
    EXPECT_TRUE(r.s().beatsButton.getTooltip().startsWith("BEATS: " + trap[2].text.upToFirstOccurrenceOf("   ", false, false)
                                                          + " (Trap) -- "))
        << r.s().beatsButton.getTooltip();

    // Dismissed: nothing.
    r.s().beatChosen(0);
    EXPECT_EQ(r.s().beatIndex, id - 1);
}

TEST(DrumSection, ABeatWithoutNameStyleOrTempoIsABeatUnderOther)
{
    SectionRig r;
    // The first entry has only lanes, so it is filed under Other and named Beat; the second shows
    // its tempo of 101.7 as 101. The menu is the header, Other, Beat, Funk and One.
    static const tv8::json::Value table = parsed(R"([{"lanes":{}},{"style":"Funk","name":"One","bpm":101.7}])");
    r.s().beatTable = [] { return &table; };
    const auto menu = items(r.s().beatsMenu());
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[1].text, "Other");
    EXPECT_EQ(menu[2].text, "Beat");
    EXPECT_EQ(menu[4].text, "One   101 bpm");
    // From no beat, one step forward lands on index 0, the nameless beat.
    r.s().stepBeat(1);
    EXPECT_TRUE(r.s().beatsButton.getTooltip().startsWith("BEATS: Beat -- a ready")) << r.s().beatsButton.getTooltip();
}

// From no beat (index -1), next gives 0 and previous gives 135, the last of 136 beats, and both
// wrap at the ends.
TEST(DrumSection, TheArrowsWrapThroughTheBeats)
{
    struct Case {
        const char* name;
        std::vector<int> presses; // +1 next, -1 previous
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"next, next, previous, previous", {1, 1, -1, -1}, {0, 1, 0, 135}},
        {"previous first gives the last", {-1, -1, 1}, {135, 134, 135}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SectionRig r;
        std::vector<int> seen;
        for (int p : c.presses) {
            (p > 0 ? r.s().nextBeatButton : r.s().prevBeatButton).onClick();
            seen.push_back(r.s().beatIndex);
        }
        EXPECT_EQ(seen, c.indices);
        // The flag read after the last press; each press raises it.
        EXPECT_TRUE(r.rig->takeDirty());
    }
    SectionRig r;
    // With an empty table both arrows leave the index at -1 and raise no flag.
    static const tv8::json::Value empty = parsed("[]");
    r.s().beatTable = [] { return &empty; };
    r.s().nextBeatButton.onClick();
    r.s().prevBeatButton.onClick();
    EXPECT_EQ(r.s().beatIndex, -1);
    EXPECT_FALSE(r.rig->takeDirty());
}

// ------ Handlers

TEST(DrumSection, EveryControlCallsItsHubOperationAndRaisesTheFlag)
{
    // Each case: before runs under the lock, a refresh copies that state, and the flag is cleared.
    // Then the handler runs, and the flag must be raised, the check must hold and the mutex must
    // be free.
    struct Case {
        const char* name;
        std::function<void(tv8::app::Tavrin&)> before;
        std::function<void(DrumSection&)> act;
        std::function<bool(tv8::app::Tavrin&)> check;
    };
    auto none = [](tv8::app::Tavrin&) {};
    const Case cases[] = {
        {"Copy to Range fills the LOOP range",
         [](auto& hub) {
             // LOOP range 1-3 with a step in pattern 1: the copy reaches pattern 3 but not pattern
             // 4.
             hub.selection().setLoopRange(1, 3);
             hub.bankClick(1, false);
             hub.drums().drumSetStep(1, 0, 4, true);
         },
         [](DrumSection& s) { s.copyRangeButton.onClick(); },
         [](auto& hub) { return hub.drums().drumStepState(3, 0, 4).first && !hub.drums().drumStepState(4, 0, 4).first; }},
        {"SYNC flips follow and the drum sync and stores the view",
         [](auto& hub) { hub.bankClick(4, false); },
         [](DrumSection& s) { s.syncButton.onClick(); },
         [](auto& hub) { return !hub.sets().followPlay() && !hub.transport().drumSync() && hub.transport().drumSyncView() == 4; }},
        {"CLEAR DRUMS empties the selected pattern",
         [](auto& hub) {
             // Pattern 2 is selected and given a step, which CLEAR DRUMS must remove.
             hub.bankClick(2, false);
             hub.drums().drumSetStep(2, 3, 3, true);
         },
         [](DrumSection& s) { s.clearButton.onClick(); },
         [](auto& hub) { return !hub.drums().drumStepState(2, 3, 3).first; }},
        {"SOLO", none, [](DrumSection& s) { s.soloButton.onClick(); }, [](auto& hub) { return hub.drums().drumSolo(); }},
        {"a voice knob sets its parameter of the selected voice",
         [](auto& hub) { hub.drums().putSelectedVoice(2); },
         [](DrumSection& s) { s.voiceKnobs[2]->onChange(0.3); },
         [](auto& hub) { return hub.drums().params()[2].tone == 0.3; }},
        {"the algorithm pick", none, [](DrumSection& s) { s.algoSelect.onPick(3); },
         [](auto& hub) { return hub.drums().fm()[0].algo == 2; }},
        {"Reset puts the factory FM back",
         [](auto& hub) { hub.drums().drumFmSetKnob(0, "warp", 0.9); },
         [](DrumSection& s) { s.resetButton.onClick(); },
         [](auto& hub) { return hub.drums().fm()[0].warp == tv8::mix::drumFmDefaults(0).warp; }},
        {"an FM knob", none, [](DrumSection& s) { s.fmKnobs[7]->onChange(0.25); },
         [](auto& hub) { return hub.drums().fm()[0].noise == 0.25; }},
        {"a lane button selects its voice", none, [](DrumSection& s) { s.laneButtons[4]->onClick(); },
         [](auto& hub) { return hub.drums().selectedVoice() == 4; }},
        {"a voice button selects its voice", none, [](DrumSection& s) { s.voiceButtons[9]->onClick(); },
         [](auto& hub) { return hub.drums().selectedVoice() == 9; }},
        {"the lamp switches the echo on", none, [](DrumSection& s) { s.echoLamp.onClick(); },
         [](auto& hub) { return hub.knobs().knob("knobDrumEchoOn")->value == 1; }},
        {"PLAY starts", none, [](DrumSection& s) { s.playButton.onClick(); },
         [](auto& hub) { return hub.transport().hasPlayhead() && hub.transport().playing(); }},
        {"REC arms", none, [](DrumSection& s) { s.recButton.onClick(); }, [](auto& hub) { return hub.input().recArmed(); }},
        {"NEXT chains", none, [](DrumSection& s) { s.nextButton.onClick(); }, [](auto& hub) { return hub.selection().nextChain(); }},
        {"BACK goes to the first pattern", [](auto& hub) { hub.bankClick(7, false); },
         [](DrumSection& s) { s.backButton.onClick(); }, [](auto& hub) { return hub.editingSeq == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SectionRig r;
        r.locked([&](auto& hub) {
            c.before(hub);
            return 0;
        });
        // The refresh hands the controls the state set up before, and clearing the flag after it
        // leaves only the handler's.
        r.refresh();
        r.rig->takeDirty();
        c.act(r.s());
        EXPECT_TRUE(r.rig->takeDirty());
        EXPECT_TRUE(r.locked([&](auto& hub) { return c.check(hub); }));
        // The handler must return with the mutex unlocked; try_lock takes it, and the next line
        // gives it back.
        EXPECT_TRUE(r.hub().mutex.try_lock()) << "the lock is released";
        r.hub().mutex.unlock();
    }
}

TEST(DrumSection, TheLaneButtonCpSelectsPlaysAndShowsTheClap)
{
    SectionRig r;
    r.locked([](auto& hub) {
        hub.startAudio();
        hub.drums().drumSetParam(6, "tune", -3.5);
        hub.drums().drumFmSetAlgo(6, 2);
        hub.drums().drumFmSetKnob(6, "ratio", 2.5);
    });
    // The calls made while setting up are dropped, so only the click's remain.
    r.io->calls.clear();
    Btn& cp = *r.s().laneButtons[6];
    EXPECT_EQ(cp.getButtonText(), "CP");
    // The lane button selects voice 6 at once and plays it: one drumHit call, for voice 6.
    cp.onClick();
    EXPECT_EQ(r.s().voice, 6);
    const auto hits = r.io->of("drumHit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].args[0], 6);
    // After a refresh the controls show voice 6: its tune of -3.5 on voice knob 1, algorithm 2 as
    // select id 3, ratio 2.5 on FM knob 2, and its dec on FM knob 8.
    r.refresh();
    EXPECT_TRUE(cp.getToggleState());
    EXPECT_TRUE(r.s().voiceButtons[6]->getToggleState());
    EXPECT_FALSE(r.s().laneButtons[0]->getToggleState());
    EXPECT_EQ(r.s().voiceKnobs[1]->slider.getValue(), -3.5);
    EXPECT_EQ(r.s().voiceKnobs[1]->valueText(), "-3.5 st");
    EXPECT_EQ(r.s().algoSelect.getSelectedId(), 3);
    EXPECT_EQ(r.s().fmKnobs[2]->slider.getValue(), 2.5);
    const auto hc = r.locked([](auto& hub) { return hub.drums().fm()[6]; });
    EXPECT_EQ(r.s().fmKnobs[8]->slider.getValue(), hc.dec);

    // Lit buttons by their pixels: the lit segment is dark, the unlit one pale.
    const juce::Image img = tv8test::snapshot(r.s());
    // A pixel 3 px inside the button's left edge, at its vertical centre.
    auto centre = [&](juce::Component& c) { return img.getPixelAt(c.getX() + 3, c.getBounds().getCentreY()); };
    EXPECT_LT(centre(cp).getBrightness(), 0.5f);
    EXPECT_LT(centre(*r.s().voiceButtons[6]).getBrightness(), 0.5f);
    // An unlit neighbour stays pale.
    EXPECT_GT(centre(*r.s().voiceButtons[5]).getBrightness(), 0.7f);

    // A selected voice outside 0..10 in the hub is not adopted.
    r.locked([](auto& hub) { hub.drums().putSelectedVoice(11); });
    r.refresh();
    EXPECT_EQ(r.s().voice, 6);
}

// A double click returns tune to 0 and level to 1, and returns an FM knob to the selected voice's
// own factory value.
TEST(DrumSection, DoubleClicksReturnTheKnobsToTheirValuesForTheSelectedVoice)
{
    SectionRig r;
    r.locked([](auto& hub) {
        hub.drums().putSelectedVoice(3);
        hub.drums().drumSetParam(3, "tune", 7);
        hub.drums().drumSetParam(3, "level", 0.2);
        hub.drums().drumFmSetKnob(3, "fmDec", 1.7);
    });
    r.refresh();
    auto doubleClick = [](PlainKnob& k) {
        // Two clicks at (5, 5) of the slider, sent straight to its double-click handler.
        k.slider.mouseDoubleClick(tv8test::mouseEvent(k.slider, {5, 5}, {5, 5}, 2, false));
    };
    doubleClick(*r.s().voiceKnobs[1]);
    doubleClick(*r.s().voiceKnobs[0]);
    doubleClick(*r.s().fmKnobs[4]);
    const auto v = r.locked([](auto& hub) { return std::make_pair(hub.drums().params()[3], hub.drums().fm()[3]); });
    EXPECT_EQ(v.first.tune, 0);
    EXPECT_EQ(v.first.level, 1);
    EXPECT_EQ(v.second.fmDec, tv8::mix::drumFmDefaults(3).fmDec);
    EXPECT_NE(tv8::mix::drumFmDefaults(3).fmDec, tv8::mix::drumFmDefaults(0).fmDec) << "the case tells voices apart";
    // The knob's double-click value itself is voice 3's factory value.
    EXPECT_EQ(r.s().fmKnobs[4]->slider.getDoubleClickReturnValue(), tv8::mix::drumFmDefaults(3).fmDec);
}

// ------ Refresh

TEST(DrumSection, PlayReadsStopWhilePlayingAndRecShowsItsLock)
{
    SectionRig r;
    EXPECT_EQ(r.s().playButton.getButtonText(), "PLAY");
    EXPECT_FALSE(r.s().playButton.getToggleState());
    r.s().playButton.onClick();
    r.refresh();
    EXPECT_EQ(r.s().playButton.getButtonText(), "STOP");
    EXPECT_TRUE(r.s().playButton.getToggleState());
    r.s().playButton.onClick();
    r.refresh();
    EXPECT_EQ(r.s().playButton.getButtonText(), "PLAY");
    EXPECT_FALSE(r.s().playButton.getToggleState());

    // While REC is not locked it is drawn at full opacity.
    EXPECT_EQ(r.s().recButton.getAlpha(), 1.0f);
    EXPECT_EQ(r.s().recButton.getTooltip(), "REC: record into ORIGINAL");
    // CAPTURED shown locks REC: dimmed, the locked tooltip, a press arms nothing.
    r.locked([](auto& hub) {
        // Pattern 1 is selected and doItToggle captures it and shows CAPTURED, which locks REC.
        hub.bankClick(1, false);
        hub.twist().doItToggle();
        return 0;
    });
    ASSERT_TRUE(r.locked([](auto& hub) { return hub.sets().recLocked(); }));
    r.refresh();
    // Dimmed to 0.45, within rounding.
    EXPECT_NEAR(r.s().recButton.getAlpha(), 0.45f, 0.005f);
    EXPECT_EQ(r.s().recButton.getTooltip(), "REC records into ORIGINAL: click Original first");
    // The bubble goes onto the desktop, which a run without a display does not have.
    if (tv8test::haveDisplay()) {
        r.s().recButton.onClick();
        // The press raises the flag even though it arms nothing.
        EXPECT_TRUE(r.rig->takeDirty());
        EXPECT_FALSE(r.locked([](auto& hub) { return hub.input().recArmed(); }));
    }
}

TEST(DrumSection, TooltipsPillAndLampFollowTheHub)
{
    SectionRig r;
    r.locked([](auto& hub) {
        // The LOOP range given as 9, 4 reads 4-9 in the tooltip.
        hub.selection().putLoop(9, 4);
        hub.bankClick(3, false);
    });
    r.refresh();
    EXPECT_EQ(r.s().copyRangeButton.getTooltip(),
              "Copy to Range: the drums of pattern 3 into every other pattern of the LOOP range (4-9), whatever they "
              "held. To copy one pattern: drag it onto another in the pattern row");

    // ORIGINAL shown and playing: the pill reads Original and is lit.
    EXPECT_EQ(r.s().setPill.getButtonText(), "Original");
    EXPECT_TRUE(r.s().setPill.getToggleState());
    r.locked([](auto& hub) {
        hub.twist().doItToggle(); // captures and shows CAPTURED
        hub.sets().setLabelClick("cap");
        hub.sets().setView("orig"); // ORIGINAL shown while CAPTURED plays
        return 0;
    });
    r.refresh();
    const auto state = [&] {
        return r.locked([](auto& hub) {
            auto& slot = hub.slots[static_cast<size_t>(hub.activeSlot)];
            return hub.sets().tv8SetName(slot, "src") + "/" + hub.sets().tv8SetName(slot, "view");
        });
    };
    // setIndex 1 means the row holds CAPTURED as the playing set; the pill then names it and
    // carries its index as the "set" property, and a click shows it.
    if (r.s().row->setIndex == 1) {
        EXPECT_EQ(state(), "cap/orig");
        EXPECT_EQ(r.s().setPill.getButtonText(), "Captured");
        EXPECT_EQ(r.s().setPill.getProperties()["set"].toString(), "1");
        r.s().setPill.onClick();
        EXPECT_EQ(state(), "cap/cap");
    } else {
        // Reports the sets' state when CAPTURED is not the playing set.
        ADD_FAILURE() << "CAPTURED does not play: " << state();
    }

    EXPECT_FALSE(r.s().echoLamp.getToggleState());
    r.locked([](auto& hub) { hub.knobs().setKnobById("knobDrumEchoOn", 1); });
    r.refresh();
    EXPECT_TRUE(r.s().echoLamp.getToggleState());
}

TEST(DrumSection, SyncFollowsTheSharedFlag)
{
    SectionRig r;
    // Drum sync is on at start; after each click and refresh the button and the hub's flag have
    // both flipped.
    EXPECT_TRUE(r.s().syncButton.getToggleState());
    r.s().syncButton.onClick();
    r.refresh();
    EXPECT_FALSE(r.s().syncButton.getToggleState());
    EXPECT_FALSE(r.locked([](auto& hub) { return hub.transport().drumSync(); }));
    r.s().syncButton.onClick();
    r.refresh();
    EXPECT_TRUE(r.s().syncButton.getToggleState());
    EXPECT_TRUE(r.locked([](auto& hub) { return hub.transport().drumSync(); }));
}

TEST(DrumSection, AMissingEchoKnobLeavesTheLampDarkAndItsViewDisabled)
{
    SectionRig r;
    r.locked([](auto& hub) {
        // Both knobs are removed from the hub's table.
        hub.knobs().dropKnob("knobDrumEchoOn");
        hub.knobs().dropKnob("knobDrumEchoWow");
        return 0;
    });
    r.refresh();
    EXPECT_FALSE(r.s().echoLamp.getToggleState());
    r.s().echoLamp.onClick();
    // With its knob gone, the lamp's click does nothing and raises no flag.
    EXPECT_FALSE(r.s().echoLamp.getToggleState());
    EXPECT_FALSE(r.rig->takeDirty());
    // Of the echo knob views, index 3 is disabled and index 2 stays enabled.
    EXPECT_FALSE(r.s().echoKnobs[3]->isEnabled());
    EXPECT_TRUE(r.s().echoKnobs[2]->isEnabled());
}

// ------ Layout

TEST(DrumSection, KnobsSitAtTheTablePlacesAndTheHiddenOnesStayHidden)
{
    SectionRig r;
    // The section's height is 710 whatever the width.
    EXPECT_EQ(r.s().heightFor(877), 710);
    EXPECT_EQ(r.s().heightFor(400), 710);
    // Knob left edges; every voice and FM knob is 56 × 55 at y 603.
    const int voiceX[4] = {42, 103, 156, 213};
    const int fmX[10] = {270, 326, 382, 439, 495, 552, 609, 665, 719, 782};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(r.s().voiceKnobs[static_cast<size_t>(k)]->isVisible());
        EXPECT_EQ(r.s().voiceKnobs[static_cast<size_t>(k)]->getBounds(), juce::Rectangle<int>(voiceX[k], 603, 56, 55));
    }
    for (int k = 0; k < 10; ++k) {
        EXPECT_TRUE(r.s().fmKnobs[static_cast<size_t>(k)]->isVisible());
        EXPECT_EQ(r.s().fmKnobs[static_cast<size_t>(k)]->getBounds(), juce::Rectangle<int>(fmX[k], 603, 56, 55));
    }
    // The echo knobs are 60 × 87 at y 471.
    const int echoX[5] = {411, 495, 579, 665, 750};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(r.s().echoKnobs[static_cast<size_t>(k)]->getBounds(), juce::Rectangle<int>(echoX[k], 471, 60, 87));
    EXPECT_EQ(r.s().voiceButtons[3]->getBounds(), juce::Rectangle<int>(132, 500, 27, 21));
    // Hidden for good, whatever the refreshes do.
    r.refresh();
    // Neither a refresh nor a relayout shows voice knob 4 or FM knob 10.
    r.s().resized();
    EXPECT_FALSE(r.s().voiceKnobs[4]->isVisible());
    EXPECT_FALSE(r.s().fmKnobs[10]->isVisible());
    EXPECT_EQ(r.s().grid->getName(), "drumGrid");
    // The grid is the first child, drawn under every later one.
    EXPECT_EQ(r.s().getIndexOfChildComponent(r.s().grid.get()), 0) << "the lane buttons lie above the grid";
}

TEST(DrumSection, LaneButtonsTakeTheirWidthFromTheLabelFont)
{
    // The rule, not widths from another JUCE version: 27 under 14 px of text, else text + 14.
    SectionRig r;
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        Btn& b = *r.s().laneButtons[static_cast<size_t>(i)];
        // Each label's width in the bold 11 px label font, rounded to the nearest pixel.
        const int t = static_cast<int>(std::nearbyint(labelFont(11, true).getStringWidthFloat(b.getButtonText())));
        // The lane buttons stand at x 105, one per lane every 25 px from y 62, each 21 tall.
        EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(105, 62 + 25 * i, t < 14 ? 27 : t + 14, 21));
    }
    // "I" measures under 14 px, so it gets the minimum of 27.
    EXPECT_EQ(laneButtonWidth("I"), 27);
    const int wide = static_cast<int>(std::nearbyint(labelFont(11, true).getStringWidthFloat("WWWW")));
    // The wide label must reach 14 px so the other branch of the rule is the one checked.
    ASSERT_GE(wide, 14);
    EXPECT_EQ(laneButtonWidth("WWWW"), wide + 14);
}

TEST(DrumSection, PatternCellTwoOfTheRow)
{
    SectionRig r;
    // The third cell: x ≈ 54.13, a 25 px square at y 0.5.
    const auto c = r.s().patternCell(2);
    EXPECT_NEAR(c.getX(), 54.13f, 0.005f);
    EXPECT_EQ(c.getY(), 0.5f);
    EXPECT_EQ(c.getWidth(), 25.0f);
    EXPECT_EQ(c.getHeight(), 25.0f);
    // patternRow() gives the row the section owns.
    EXPECT_EQ(&r.s().patternRow(), r.s().row.get());
}

// ------ Texts

TEST(DrumSection, KnobTextsMatchPython)
{
    const std::string path = std::string(TV8_TEST_DATA_DIR) + "/gui/drum_texts.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    // The first field of a line names one of these six formatters.
    const std::map<std::string, juce::String (*)(double)> fns = {
        {"percent", drumPercentText}, {"time", drumTimeText},     {"tune", drumTuneText},
        {"ratio", drumRatioText},     {"penv", drumPitchEnvText}, {"blend", drumBlendText}};
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind, hex, text;
        std::getline(f, kind, '\t');
        std::getline(f, hex, '\t');
        std::getline(f, text);
        // strtod reads hexadecimal floating form as well as decimal.
        const double v = std::strtod(hex.c_str(), nullptr);
        // A line naming an unknown formatter stops the test and shows the line.
        ASSERT_TRUE(fns.count(kind)) << line;
        EXPECT_EQ(fns.at(kind)(v).toStdString(), text) << kind << " " << v;
        ++n;
    }
    // More than 900 lines are required, so a short or empty file fails.
    EXPECT_GT(n, 900);
    // Halves round to the even integer: 12.5 gives 12 and 37.5 gives 38.
    EXPECT_EQ(drumPercentText(0.125), "12 %");
    EXPECT_EQ(drumPercentText(0.375), "38 %");
    EXPECT_EQ(drumBlendText(0.5), "A50 F50");
}

TEST(DrumSection, TheDrawnGlyphsExistInTheirFaces)
{
    SectionRig r;
    // The face lacks "◀" and "▶", so the look draws the arrow buttons' text as triangles:
    // ink on the button, symmetric about its middle for the two directions.
    const juce::String arrows = juce::CharPointer_UTF8("\xe2\x97\x80\xe2\x96\xb6");
    // The embedded bold face itself, whatever look is the default in this test program.
    const juce::Font bold = juce::Font(faces().bold).withHeight(9);
    // Both arrows are missing from the face; if it had them, the triangles would not be needed.
    EXPECT_EQ(tv8test::missingGlyphs(bold, arrows).length(), 2) << "the face gained them: draw text";
    const juce::Image img = tv8test::snapshot(r.s());
    for (Btn* b : {&r.s().prevBeatButton, &r.s().nextBeatButton}) {
        const auto at = b->getBounds();
        // The ground is sampled 4 px right of and 3 px below the button's corner.
        const juce::Colour ground = img.getPixelAt(at.getX() + 4, at.getY() + 3);
        // Some pixel of the 6 × 6 box at the button's centre must differ from the ground.
        EXPECT_TRUE(tv8test::anyInk(img, at.withSizeKeepingCentre(6, 6), ground)) << b->getButtonText();
    }
    // Nor "→" and "↔": the art generator draws the captions' arrows as lines (checked by the
    // picture sums); the words around them are all in the face.
    EXPECT_EQ(tv8test::missingGlyphs(bold, juce::CharPointer_UTF8("\xe2\x86\x92\xe2\x86\x94")).length(), 2);
    // Every character of these caption words is in the face.
    EXPECT_EQ(tv8test::missingGlyphs(bold, "grit noise hybrid A FM"), "");
    // Nunito has no "▾": once refreshed, no button keeps it.
    for (auto* c : r.s().getChildren()) {
        if (auto* b = dynamic_cast<juce::Button*>(c)) {
            EXPECT_FALSE(b->getButtonText().containsChar(0x25BE)) << b->getButtonText();
        }
    }
}
