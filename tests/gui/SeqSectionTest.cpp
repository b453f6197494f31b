// The sequencer section: heights over the fold states, what each host receives and where,
// the folds, the refresh rules and the handlers as tables checked on the hub, the record
// marker, the ruler and the roll caption, bad hub values, and the curve editor's reference.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <limits>
#include <mutex>

#include "GuiRig.h"
#include "app/base/PatternNotes.h"
#include "app/base/Tavrin.h"
#include "app/cauldron/Cauldron.h"
#include "app/core/Conductor.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "app/twist/Twist.h"
#include "gui/Display.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/cauldron/CauldronView.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/roll/VelView.h"
#include "gui/sections/seq/EnergyEditor.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/sections/seq/TwistHost.h"
#include "gui/sections/sets/SetsHost.h"
#include "gui/sections/voice/ChipPanel.h"
#include "gui/sections/voice/VoicePanel.h"

using namespace tv8::gui;
using tv8::model::Note;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SeqRig {
    tv8test::GuiRig rig;
    SetsHost setsHost;
    TwistHost twistHost, cauldronHost, voiceHost;
    SeqSection seq{rig.ctx};
    int layouts = 0;

    SeqRig()
    {
        // The sets host gets 840 x 232 and the other three hosts are 877 wide, which are the sizes
        // the bounds table below assumes. The 40 px voice host holds two 20 px banners: VOICE &
        // DELAY at y 0 and CHIP MODE at y 20.
        setsHost.setBounds(0, 0, 840, 232);
        voiceHost.setBounds(0, 0, 877, 40);
        twistHost.setBounds(0, 0, 877, 20);
        cauldronHost.setBounds(0, 0, 877, 20);
        // Adopting puts the section's controls into these hosts. The tests then find the controls
        // by name among the hosts' children, not among the section's.
        seq.adoptSets(setsHost);
        seq.adoptTwist(twistHost);
        seq.adoptVoice(voiceHost);
        seq.adoptCauldron(cauldronHost);
        // Counts every onLayout call. The fold test expects one call for each real change of a
        // fold, not one for each refresh.
        seq.onLayout = [this] { ++layouts; };
        // 1363 is what heightFor(877) gives with every fold closed (see the height test), so the
        // rig starts at the all-folded size.
        seq.setBounds(0, 0, 842, 1363);
        // One refresh with dirty set, so every control already mirrors the hub before a test reads
        // it.
        refresh();
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    // Reads the hub under its mutex, the same lock act takes. Tests pass dirty as false to show
    // that fold changes and label writes still happen without the flag.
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
    // activeSlot indexes slots directly, so this assumes it is not negative.
    tv8::app::TavrinSlot& slot() { return hub().slots[static_cast<std::size_t>(hub().activeSlot)]; }
    // editingSeq counts from 1, hence the minus one. The pattern comes from the song that
    // tv8ViewSong returns for the active slot.
    tv8::model::Pattern& edited() { return *hub().tv8ViewSong(slot())[static_cast<std::size_t>(hub().editingSeq) - 1]; }
    // Puts one note at step position s with the given pitch through tv8PutNote, under the hub
    // lock. The other fields stay fixed.
    void addNote(tv8::model::Pattern& p, double s, double pitch)
    {
        act([&](tv8::app::Tavrin&) {
            tv8::app::tv8PutNote(p, std::make_shared<Note>(Note{s, 1, pitch, 1, 0, false, false}));
        });
    }
    // CAPTURED made and shown, the pattern filled so that TWIST IT can act.
    void showCaptured()
    {
        // Three notes, because TWIST IT refuses to act on fewer than 3 (see the tooltip message in
        // SeqToolsTest).
        addNote(edited(), 0, 60);
        addNote(edited(), 4, 62);
        addNote(edited(), 8, 64);
        // Toggling TWIST IT open makes CAPTURED and shows it. From then on the hub reports
        // recLocked until ORIGINAL is shown again.
        act([](tv8::app::Tavrin& h) { h.twist().doItToggle(); });
    }
    Btn& b(SeqSection::B i) { return seq.btn[static_cast<std::size_t>(i)]; }
};

// As a user's click: the button delivers it through the message loop.
void click(juce::Button& b)
{
    // triggerClick posts the click as a message, so the handler has not run yet. pump(3) turns the
    // message loop so that the handler runs before the test checks anything.
    b.triggerClick();
    tv8test::pump(3);
}

// Names come back in child order, because the sets test compares them position by position.
std::vector<juce::String> childNames(juce::Component& host)
{
    std::vector<juce::String> names;
    for (auto* c : host.getChildren())
        names.push_back(c->getName());
    return names;
}

} // namespace

// ------ Heights and layout

TEST(SeqSection, HeightAndRollTopFollowEveryFoldStateAndTheColumnAgrees)
{
    tv8test::GuiRig rig;
    // The view gets stub callbacks that return zero or an empty string, because only its layout is
    // under test.
    TavrinView view(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                    [] { return juce::String(); });
    view.setSize(917, 1000);
    SeqSection& s = *view.seq;
    // m goes through all 16 fold states: bit 0 is TWIST IT, bit 1 the cauldron, bit 2 VOICE &
    // DELAY, bit 3 CHIP MODE.
    for (int m = 0; m < 16; ++m) {
        const bool tw = m & 1, ca = m & 2, vo = m & 4, ch = m & 8;
        SCOPED_TRACE(m);
        s.twistOpen = tw;
        s.cauldronOpen = ca;
        s.voiceOpen = vo;
        s.chipOpen = ch;
        // The flags are set directly here, bypassing the hub. So resized and then layoutStage must
        // both run, otherwise the column and the host positions keep the old state.
        s.resized();
        view.layoutStage();
        // Worked ends: all folded gives 1577 - 170 - 84 + 20 + 20 = 1363, and all open gives 1577
        // + 160 + 161 = 1898. The fixed checks below pin both numbers again.
        const int height = 1577 - (ch ? 0 : 170) - (vo ? 0 : 84) + (tw ? 160 : 20) + (ca ? 161 : 20);
        EXPECT_EQ(s.heightFor(877), height);
        // The roll block always ends 1031 px below rollTop. For example 1363 - 1031 = 332 when all
        // are folded and 1898 - 1031 = 867 when all are open.
        EXPECT_EQ(s.rollTop, height - 1031);
        // The column ends a fixed distance below the section's height in every state.
        EXPECT_EQ(view.column.getHeight() - s.heightFor(877), 389);
        // The roll block starts 2 px under the cauldron host.
        EXPECT_EQ(s.getY() + s.rollTop, view.cauldronHost->getBottom() + 2);
    }
    // Both extremes are pinned as plain numbers as well, so a change to the formula above cannot
    // pass unnoticed.
    s.twistOpen = s.cauldronOpen = s.voiceOpen = s.chipOpen = false;
    s.resized();
    EXPECT_EQ(s.heightFor(877), 1363);
    EXPECT_EQ(s.rollTop, 332);
    s.twistOpen = s.cauldronOpen = s.voiceOpen = s.chipOpen = true;
    s.resized();
    EXPECT_EQ(s.heightFor(877), 1898);
    EXPECT_EQ(s.rollTop, 867);
}

TEST(SeqSection, EachHostHoldsItsControlsAtTheirBounds)
{
    SeqRig r;
    // Position matters. Empty entries are children whose names are not checked, but they still
    // count toward the total of 27.
    const std::vector<juce::String> sets = {
        "APPLY", "", "", "", "", "", "", "OVERDUB", "QUANT", "VEL", "", "", "", "RESEED", "EVOLVE P1-16",
        "Evolution", "", "", "ORIGINAL", "CAPTURED", "BUILD", "ACCEPT BUILD", "SYNC", "PLAY", "NEXT", "BACK", "REC"};
    auto names = childNames(r.setsHost);
    ASSERT_EQ(names.size(), sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i].isNotEmpty()) {
            EXPECT_EQ(names[i], sets[i]) << i;
        }
    EXPECT_EQ(r.setsHost.getChildren().size(), 27);
    // The TWIST IT host holds 42 children, among them the banner and the presets, which stay
    // visible while the fold is closed.
    EXPECT_EQ(r.twistHost.getChildren().size(), 42);
    EXPECT_EQ(childNames(r.voiceHost).size(), 4u);
    EXPECT_EQ(childNames(r.cauldronHost).size(), 2u);

    // Each case names a child of one host and its bounds in that host's coordinates.
    struct Case {
        juce::Component& host;
        const char* name;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        {r.setsHost, "ORIGINAL", {70, 4, 70, 28}},      {r.setsHost, "CAPTURED", {70, 38, 70, 20}},
        {r.setsHost, "BUILD", {70, 64, 70, 20}},        {r.setsHost, "SYNC", {7, 58, 43, 19}},
        {r.setsHost, "ACCEPT BUILD", {762, 80, 79, 19}}, 
        {r.setsHost, "QUANT", {393, 188, 58, 20}},      {r.setsHost, "OVERDUB", {457, 188, 55, 20}},
        {r.setsHost, "VEL", {521, 188, 56, 20}},        {r.setsHost, "Evolution", {737, 131, 99, 21}},
        {r.setsHost, "RESEED", {786, 158, 49, 20}},     {r.setsHost, "PLAY", {12, 156, 81, 38}},
        {r.setsHost, "NEXT", {108, 165, 40, 21}},       {r.setsHost, "BACK", {167, 165, 44, 21}},
        {r.setsHost, "REC", {229, 156, 39, 39}},        {r.twistHost, "TWIST IT", {0, 0, 877, 20}},
        {r.twistHost, "SURPRISE ME", {12, 40, 70, 30}}, {r.twistHost, "SLOTS", {17, 81, 43, 18}},
        {r.twistHost, "UNDO", {481, 30, 59, 20}},       {r.twistHost, "PONG", {601, 97, 57, 20}},
        {r.twistHost, "ENDS", {360, 120, 57, 20}},      {r.voiceHost, "VOICE & DELAY", {0, 0, 877, 20}},
        {r.voiceHost, "CHIP MODE", {0, 20, 877, 20}},   {r.cauldronHost, "MAGIC CAULDRON", {0, 0, 877, 20}},
    };
    for (const auto& c : cases) {
        auto* found = tv8test::findChild(c.host, c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->getBounds(), c.bounds) << c.name;
    }
    // These controls are reached through the section's members rather than by name.
    EXPECT_EQ(r.seq.tempo->getBounds(), juce::Rectangle<int>(315, 151, 49, 49));
    EXPECT_EQ(r.seq.division.getBounds(), juce::Rectangle<int>(392, 151, 44, 19));
    EXPECT_EQ(r.seq.noteOffset.getBounds(), juce::Rectangle<int>(608, 149, 56, 20));
    EXPECT_EQ(r.seq.presets.getBounds(), juce::Rectangle<int>(743, 4, 107, 14));
    // The thumb radius of a 30 px vertical slider is 12.
    EXPECT_EQ(r.seq.amount.getBounds(), juce::Rectangle<int>(247, 46, 30, 80));
    // DENSITY has the same 30 x 80 slider size as AMOUNT.
    EXPECT_EQ(r.seq.density.getBounds(), juce::Rectangle<int>(819, 46, 30, 80));
    EXPECT_EQ(r.seq.evolveAmount.getBounds(), juce::Rectangle<int>(700, 148, 30, 64));
    EXPECT_EQ(r.seq.mems[5].getBounds(), juce::Rectangle<int>(511, 124, 32, 19));
    EXPECT_EQ(r.seq.ratchets[3].getBounds(), juce::Rectangle<int>(752, 120, 30, 20));
    // Pictures at their panel points, the fraction kept for the look.
    EXPECT_EQ(r.seq.evolve.getPosition(), juce::Point<int>(753, 182));
    // The pictures are checked by position only.
    EXPECT_EQ(r.seq.apply.getPosition(), juce::Point<int>(605, 186));

    // Opening VOICE & DELAY with CHIP MODE folded moves the CHIP MODE banner down by the panel.
    const int top = r.seq.rollTop;
    // VOICE & DELAY is the section's own fold, so the click alone moves things. No refresh is
    // needed.
    click(r.seq.voiceBanner);
    EXPECT_TRUE(r.seq.voiceOpen);
    // 104 = 20 for the VOICE & DELAY banner + 84 for its panel. The same 84 px also moves rollTop.
    EXPECT_EQ(r.seq.chipBanner.getY(), 104);
    EXPECT_EQ(r.seq.rollTop, top + 84);
}

TEST(SeqSection, TwistControlsAndPanelsShowOnlyWhileTheirFoldIsOpen)
{
    SeqRig r;
    // The banner and the presets stay visible in both states. Every other child of the TWIST IT
    // host follows the fold.
    auto visible = [&](bool open) {
        for (auto* c : r.twistHost.getChildren()) {
            const bool always = c == &r.seq.twistBanner || c == &r.seq.presets;
            EXPECT_EQ(c->isVisible(), always || open) << c->getName();
        }
    };
    visible(false);
    // TWIST IT opens through the hub, so its controls show only after the refresh that follows.
    r.act([](tv8::app::Tavrin& h) { h.twist().doItToggle(); });
    r.refresh();
    visible(true);
    // Opening TWIST IT leaves the voice panel alone, and the CHIP MODE click below opens only the
    // chip panel.
    EXPECT_FALSE(r.seq.voicePanel->isVisible());
    click(r.seq.chipBanner);
    EXPECT_TRUE(r.seq.chipPanel->isVisible());
    EXPECT_FALSE(r.seq.voicePanel->isVisible());
    EXPECT_FALSE(r.seq.cauldronPanel->isVisible());
    // The cauldron fold belongs to the hub like TWIST IT, so it too needs a refresh before its
    // panel shows.
    r.act([](tv8::app::Tavrin& h) { h.cauldron().cauldronToggle(); });
    r.refresh();
    EXPECT_TRUE(r.seq.cauldronPanel->isVisible());
}

// ------ Folds

TEST(SeqSection, HubFoldsAreMirroredOnceAndOwnFoldsRefreshTheirPanelWithoutTheFlag)
{
    SeqRig r;
    // The two prefixes differ between open and folded banners; the tests compare whole banner
    // texts against them.
    const juce::String open = juce::CharPointer_UTF8("\xe2\x96\xbe  "), folded = juce::CharPointer_UTF8("\xe2\x96\xb8  ");
    EXPECT_EQ(r.seq.twistBanner.getButtonText(), folded + "TWIST IT");
    EXPECT_EQ(r.seq.chipBanner.getButtonText(), folded + "CHIP MODE");

    // The banner only calls the hub; the refresh follows, lays out and tells the view once.
    r.rig.takeDirty();
    // takeDirty was cleared just before, so the flag checked next is raised by this click alone.
    click(r.seq.twistBanner);
    EXPECT_TRUE(r.hub().twist().isOpen());
    EXPECT_TRUE(r.rig.takeDirty());
    // The section's own flag stays false and nothing is laid out until a refresh reads the hub.
    EXPECT_FALSE(r.seq.twistOpen);
    EXPECT_EQ(r.layouts, 0);
    // Two refreshes without the dirty flag give exactly one layout: the change is mirrored once,
    // and the second refresh finds nothing new.
    r.refresh(false);
    r.refresh(false);
    EXPECT_TRUE(r.seq.twistOpen);
    EXPECT_EQ(r.layouts, 1);
    // 140 = 160 - 20, the open TWIST IT height less its folded banner.
    EXPECT_EQ(r.seq.rollTop, 332 + 140);
    EXPECT_TRUE(r.seq.twistBanner.getToggleState());
    EXPECT_EQ(r.seq.twistBanner.getButtonText(), open + "TWIST IT");

    // The cauldron follows the same hub route. The layout count goes on from 1 to 2.
    click(r.seq.cauldronBanner);
    EXPECT_TRUE(r.hub().cauldron().isOpen());
    r.refresh(false);
    EXPECT_TRUE(r.seq.cauldronOpen);
    EXPECT_EQ(r.layouts, 2);
    EXPECT_EQ(r.seq.cauldronBanner.getButtonText(), open + "MAGIC CAULDRON");
    EXPECT_TRUE(r.seq.cauldronPanel->isVisible());

    // VOICE & DELAY: the section's own flag; opening refreshes the panel and raises nothing.
    r.rig.takeDirty();
    // Unlike the hub folds, this click lays out at once (count 3) and raises no dirty flag.
    click(r.seq.voiceBanner);
    EXPECT_TRUE(r.seq.voiceOpen);
    EXPECT_TRUE(r.seq.voicePanel->isVisible());
    EXPECT_FALSE(r.rig.takeDirty());
    EXPECT_EQ(r.layouts, 3);
    // Folding it again lays out once more, which brings the count to 4.
    click(r.seq.voiceBanner);
    EXPECT_FALSE(r.seq.voiceOpen);
    EXPECT_EQ(r.layouts, 4);
    // The banner text is checked after a refresh, in the folded form.
    r.refresh();
    EXPECT_EQ(r.seq.voiceBanner.getButtonText(), folded + "VOICE & DELAY");
}

// ------ Refresh rules

TEST(SeqSection, TransportButtonsMirrorTheHub)
{
    // Each case sets the hub, then checks the buttons on a fresh rig after one refresh.
    struct Case {
        const char* name;
        std::function<void(tv8::app::Tavrin&)> set;
        std::function<void(SeqRig&)> check;
    };
    const Case cases[] = {
        {"at rest", [](tv8::app::Tavrin&) {},
         [](SeqRig& r) {
             EXPECT_TRUE(r.b(SeqSection::Original).getToggleState());
             EXPECT_FALSE(r.b(SeqSection::Captured).getToggleState());
             EXPECT_FALSE(r.b(SeqSection::AcceptBuild).isEnabled());
             EXPECT_TRUE(r.b(SeqSection::Sync).getToggleState());
             EXPECT_EQ(r.b(SeqSection::Play).getButtonText(), "PLAY");
             EXPECT_FALSE(r.b(SeqSection::Play).getToggleState());
             EXPECT_EQ(r.b(SeqSection::Rec).getAlpha(), 1.0f);
             // The tooltip wording differs when REC is locked; the lock tests below check the
             // other text.
             EXPECT_EQ(r.b(SeqSection::Rec).getTooltip(), "REC: record into ORIGINAL");
             EXPECT_EQ(r.b(SeqSection::Overdub).getButtonText(), "Overdub");
             EXPECT_TRUE(r.b(SeqSection::Quant).getToggleState());
             EXPECT_TRUE(r.b(SeqSection::Vel).getToggleState());
             EXPECT_FALSE(r.b(SeqSection::Next).getToggleState());
             EXPECT_EQ(r.seq.division.getText(), "1/16");
             EXPECT_EQ(r.seq.keyRoot.getText(), "C");
             EXPECT_EQ(r.seq.keyScale.getText(), "Chromatic");
             // noteOffset keeps its shown text in a text member, read here directly.
             EXPECT_EQ(r.seq.noteOffset.text, "0");
             EXPECT_FALSE(r.seq.apply.isEnabled());
             EXPECT_TRUE(r.seq.fwd.getToggleState());
             EXPECT_FALSE(r.seq.rev.isEnabled());
             EXPECT_FALSE(r.seq.pong.isEnabled());
             EXPECT_EQ(r.seq.tempoLabel.getText(), "120");
         }},
        {"playing, armed, replace, chained",
         [](tv8::app::Tavrin& h) {
             // One play click starts the sequencer, so PLAY must read STOP and be lit.
             h.conductor().seqPlayClick();
             h.input().setRecArmed(true);
             h.input().putRecMode("replace");
             h.input().putRecQuantize(false);
             h.input().putVelocityMode(false);
             h.selection().putChain(true);
             // Turning follow-play off unlights SYNC; with follow-play on, SYNC is lit at rest.
             h.sets().setFollowPlay(false);
         },
         [](SeqRig& r) {
             EXPECT_EQ(r.b(SeqSection::Play).getButtonText(), "STOP");
             EXPECT_TRUE(r.b(SeqSection::Play).getToggleState());
             EXPECT_TRUE(r.b(SeqSection::Rec).getToggleState());
             EXPECT_EQ(r.b(SeqSection::Overdub).getButtonText(), "Replace");
             EXPECT_TRUE(r.b(SeqSection::Overdub).getToggleState());
             EXPECT_FALSE(r.b(SeqSection::Quant).getToggleState());
             EXPECT_FALSE(r.b(SeqSection::Vel).getToggleState());
             EXPECT_TRUE(r.b(SeqSection::Next).getToggleState());
             EXPECT_FALSE(r.b(SeqSection::Sync).getToggleState());
         }},
        {"a mode that is not exactly replace", [](tv8::app::Tavrin& h) { h.input().putRecMode("Replace"); },
         [](SeqRig& r) {
             // The mode is compared exactly. "Replace" with a capital letter counts as not
             // replace, so the button reads Overdub and stays unlit.
             EXPECT_EQ(r.b(SeqSection::Overdub).getButtonText(), "Overdub");
             EXPECT_FALSE(r.b(SeqSection::Overdub).getToggleState());
         }},
        {"division, KEY and offset",
         [](tv8::app::Tavrin& h) {
             // Worked mapping: division 8 reads "1/8 T", and key root 3 with scale 2 reads Eb and
             // Nat. Minor. The offset goes through bumpField, as a user's step would.
             h.tempo().setClockDiv(8);
             h.edit().setKey(3, 2);
             h.edit().bumpField("noteOffset", 3);
         },
         [](SeqRig& r) {
             EXPECT_EQ(r.seq.division.getText(), "1/8 T");
             EXPECT_EQ(r.seq.keyRoot.getText(), "Eb");
             EXPECT_EQ(r.seq.keyScale.getText(), "Nat. Minor");
             EXPECT_EQ(r.seq.noteOffset.text, "+3");
             EXPECT_FALSE(r.seq.apply.isEnabled()) << "no notes to move";
         }},
        {"bad hub values show no item",
         [](tv8::app::Tavrin& h) {
             // The put calls store values that no menu item matches. A selected id of 0 means
             // nothing is shown.
             h.tempo().putClockDiv(7);
             h.edit().putKey(kNaN, 12);
         },
         [](SeqRig& r) {
             EXPECT_EQ(r.seq.division.getSelectedId(), 0);
             EXPECT_EQ(r.seq.keyRoot.getSelectedId(), 0);
             EXPECT_EQ(r.seq.keyScale.getSelectedId(), 0);
         }},
    };
    // A fresh rig per case keeps one case's hub state from leaking into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeqRig r;
        r.act(c.set);
        r.refresh();
        c.check(r);
    }
}

TEST(SeqSection, NoteOffsetTextAndApply)
{
    // The sign is written for positive numbers only. A NaN or an infinite offset falls back to
    // "0".
    EXPECT_EQ(SeqSection::offsetText(3), "+3");
    EXPECT_EQ(SeqSection::offsetText(-3), "-3");
    EXPECT_EQ(SeqSection::offsetText(0), "0");
    EXPECT_EQ(SeqSection::offsetText(kNaN), "0");
    EXPECT_EQ(SeqSection::offsetText(kInf), "0");

    SeqRig r;
    // APPLY needs notes to move as well as a nonzero offset. With one note and -3 it becomes
    // enabled.
    r.addNote(r.edited(), 0, 60);
    r.act([](tv8::app::Tavrin& h) { h.edit().bumpField("noteOffset", -3); });
    r.refresh();
    EXPECT_EQ(r.seq.noteOffset.text, "-3");
    EXPECT_TRUE(r.seq.apply.isEnabled());
    // An infinite offset written straight into the pattern shows as "0" and disables APPLY, as if
    // it were zero.
    r.edited().part.noteOffset = kInf;
    r.refresh();
    EXPECT_EQ(r.seq.noteOffset.text, "0");
    EXPECT_FALSE(r.seq.apply.isEnabled());
}

TEST(SeqSection, RecLockedDimsRecAndAClickShowsTheBubbleWithoutArming)
{
    // Skips this test when there is no display, because the click pops up a bubble window.
    TV8_NEEDS_DISPLAY("the click shows a bubble");
    SeqRig r;
    r.showCaptured();
    r.refresh();
    ASSERT_TRUE(r.hub().sets().recLocked());
    // 0.45 is the dimmed opacity; at rest REC has full opacity 1.0.
    EXPECT_NEAR(r.b(SeqSection::Rec).getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ(r.b(SeqSection::Rec).getTooltip(), "REC records into ORIGINAL: click Original first");
    // Counts BubbleMessageComponent windows on the desktop, so the check sees exactly the one this
    // click adds.
    auto bubbles = [] {
        std::vector<juce::Component*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* b = dynamic_cast<juce::BubbleMessageComponent*>(desktop.getComponent(i)))
                found.push_back(b);
        return found;
    };
    const auto before = bubbles().size();
    r.rig.takeDirty();
    // The locked click does not arm recording, yet it still raises the dirty flag.
    click(r.b(SeqSection::Rec));
    EXPECT_FALSE(r.hub().input().recArmed());
    EXPECT_TRUE(r.rig.takeDirty());
    const auto shown = bubbles();
    EXPECT_EQ(shown.size(), before + 1) << "the bubble";
    // It would stay 2.6 s and disturb other tests' counts.
    for (auto* b : shown)
        delete b;
}

TEST(SeqSection, AfterARestartCapturedStaysShownAndTheDimRecSaysWhatToClick)
{
    // The session is saved from one rig and loaded into a second, new rig, which stands for a
    // restart.
    tv8::json::Value session;
    {
        SeqRig before;
        before.showCaptured();
        // The first rig is destroyed at the end of this scope; only the JSON outlives it.
        before.act([&](tv8::app::Tavrin& h) { session = h.files().sessionToJson(); });
    }
    SeqRig r;
    r.act([&](tv8::app::Tavrin& h) { ASSERT_TRUE(h.files().sessionFromJson(session)); });
    r.refresh();
    ASSERT_TRUE(r.hub().sets().recLocked()) << "the session brings back the set that was shown";
    Btn& rec = r.b(SeqSection::Rec);
    EXPECT_NEAR(rec.getAlpha(), 0.45f, 0.01f);
    const juce::String why = "REC records into ORIGINAL: click Original first";
    EXPECT_EQ(rec.getTooltip(), why);

    // Showing ORIGINAL unlocks REC. The refresh then restores full opacity and the plain tooltip.
    click(r.b(SeqSection::Original));
    r.refresh();
    EXPECT_FALSE(r.hub().sets().recLocked());
    EXPECT_NEAR(rec.getAlpha(), 1.0f, 0.01f);
    EXPECT_EQ(rec.getTooltip(), "REC: record into ORIGINAL");
}

TEST(SeqSection, TheShownSetsPillCarriesTheHighlight)
{
    SeqRig r;
    // The highlight is the ORIGINAL pill's bounds (70, 4, 70, 28) grown by 2.5 px on each side:
    // 67.5, 1.5, 75, 33.
    EXPECT_EQ(r.setsHost.highlight, juce::Rectangle<float>(67.5f, 1.5f, 75, 33));
    EXPECT_EQ(r.setsHost.highlightColour, pal().accent.brighter(0.2f));
    int repaints = 0;
    r.setsHost.setVisible(true);
    // RepaintCounter counts the host's invalidations. Installing it repaints once, hence the reset
    // to 0.
    r.setsHost.setCachedComponentImage(new tv8test::RepaintCounter(r.setsHost, repaints));
    repaints = 0; // installing it repaints
    r.refresh();
    // A refresh that changes nothing must not repaint the host.
    EXPECT_EQ(repaints, 0) << "unchanged";
    r.showCaptured();
    r.refresh();
    // CAPTURED (70, 38, 70, 20) grown by 2.5 px gives 67.5, 35.5, 75, 25, and the move causes
    // exactly one repaint.
    EXPECT_EQ(r.setsHost.highlight, juce::Rectangle<float>(67.5f, 35.5f, 75, 25));
    EXPECT_EQ(r.setsHost.highlightColour, pal().setCaptured.brighter(0.2f));
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(r.b(SeqSection::Captured).getToggleState());
    EXPECT_FALSE(r.b(SeqSection::Original).getToggleState());
    // Removing the counter before the rig is destroyed.
    r.setsHost.setCachedComponentImage(nullptr);
}

// ------ Handlers

TEST(SeqSection, HandlersCallTheHub)
{
    // Each case runs on a fresh rig, which must raise the dirty flag, and then checks the result
    // on the hub.
    struct Case {
        const char* name;
        std::function<void(SeqRig&)> run;
        std::function<void(SeqRig&)> check;
    };
    const Case cases[] = {
        {"PLAY starts and stops",
         [](SeqRig& r) { click(r.b(SeqSection::Play)); },
         [](SeqRig& r) {
             // The check clicks PLAY a second time, so this one case covers both start and stop.
             EXPECT_TRUE(r.hub().transport().seqRunning());
             click(r.b(SeqSection::Play));
             EXPECT_FALSE(r.hub().transport().seqRunning());
         }},
        {"division 1/8 T", [](SeqRig& r) { r.seq.division.onPick(8); },
         [](SeqRig& r) { EXPECT_EQ(r.hub().tempo().clockDiv(), 8); }},
        {"KEY root Eb keeps the scale",
         [](SeqRig& r) {
             // The scale is set to 4 first, to show that picking a root leaves it as it is.
             r.act([](tv8::app::Tavrin& h) { h.edit().setKey(0, 4); });
             // Menu ids count from 1, so item 4 sets root 3, which is Eb in the transport table
             // above.
             r.seq.keyRoot.onPick(4);
         },
         [](SeqRig& r) {
             EXPECT_EQ(r.hub().edit().keyRoot(), 3);
             EXPECT_EQ(r.hub().edit().keyScale(), 4);
         }},
        {"NOTE OFFSET stops at +12",
         [](SeqRig& r) {
             // 15 presses from 0 go past the limit; the offset stops at +12 and at -12.
             for (int i = 0; i < 15; ++i)
                 click(r.seq.noteOffset.plus);
         },
         [](SeqRig& r) { EXPECT_EQ(r.edited().part.noteOffset, 12); }},
        {"NOTE OFFSET stops at -12",
         [](SeqRig& r) {
             for (int i = 0; i < 15; ++i)
                 click(r.seq.noteOffset.minus);
         },
         [](SeqRig& r) { EXPECT_EQ(r.edited().part.noteOffset, -12); }},
        {"SYNC flips the follow flag and the drums",
         [](SeqRig& r) {
             // With the sequencer stopped, the selected pattern 5 is the one shown, and
             // drumSyncView takes that number.
             r.act([](tv8::app::Tavrin& h) { h.editingSeq = 5; }); // stopped: the selected pattern is shown
             click(r.b(SeqSection::Sync));
         },
         [](SeqRig& r) {
             EXPECT_FALSE(r.hub().sets().followPlay());
             EXPECT_FALSE(r.hub().transport().drumSync());
             EXPECT_EQ(r.hub().transport().drumSyncView(), 5);
         }},
        {"NEXT, OVERDUB, QUANT, VEL toggle",
         [](SeqRig& r) {
             // All four are clicked once from their resting state. Each ends in its other state.
             for (auto i : {SeqSection::Next, SeqSection::Overdub, SeqSection::Quant, SeqSection::Vel})
                 click(r.b(i));
         },
         [](SeqRig& r) {
             EXPECT_TRUE(r.hub().selection().nextChain());
             // The mode string is compared exactly as "replace", the one value the refresh treats
             // as replace.
             EXPECT_EQ(r.hub().input().recMode(), "replace");
             EXPECT_FALSE(r.hub().input().recQuantize());
             EXPECT_FALSE(r.hub().input().velocityMode());
         }},
        {"REC arms on ORIGINAL", [](SeqRig& r) { click(r.b(SeqSection::Rec)); },
         [](SeqRig& r) { EXPECT_TRUE(r.hub().input().recArmed()); }},
        {"the shown pill still calls the hub",
         [](SeqRig& r) {
             // With CAPTURED shown, the hub's label click is moved to "cap" first, so the ORIGINAL
             // press has work to do.
             r.showCaptured();
             r.act([](tv8::app::Tavrin& h) { h.sets().setLabelClick("cap"); });
             click(r.b(SeqSection::Original));
         },
         [](SeqRig& r) { EXPECT_EQ(r.hub().sets().tv8SetName(r.slot(), "view"), "orig"); }},
        {"APPLY moves the notes",
         [](SeqRig& r) {
             // Note 60 with offset 2 becomes pitch 62, and APPLY sets the offset back to 0.
             r.addNote(r.edited(), 0, 60);
             r.act([](tv8::app::Tavrin& h) { h.edit().bumpField("noteOffset", 2); });
             r.refresh();
             click(r.seq.apply);
         },
         [](SeqRig& r) {
             EXPECT_EQ(r.edited().part.noteOffset, 0);
             EXPECT_EQ(r.edited().part.notes.front()->p, 62);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeqRig r;
        r.rig.takeDirty();
        c.run(r);
        EXPECT_TRUE(r.rig.takeDirty());
        c.check(r);
    }
}

TEST(SeqSection, TempoKnobSetsTheTempoKnobAndItsLabel)
{
    SeqRig r;
    // A synchronous notification runs the slider's handler at once. The label follows only after
    // the next refresh.
    r.seq.tempo->slider.setValue(133, juce::sendNotificationSync);
    EXPECT_EQ(r.hub().tempo().bpm(), 133);
    r.refresh();
    EXPECT_EQ(r.seq.tempoLabel.getText(), "133");
}

// ------ Record marker and ruler

TEST(SeqSection, TheRecordMarkerFollowsTheEntryStepOrThePlayhead)
{
    SeqRig r;
    // -1 means no marker.
    EXPECT_EQ(r.seq.stepMarker, -1);
    r.act([](tv8::app::Tavrin& h) { h.selectedStep = 5; });
    r.refresh();
    // selectedStep alone shows nothing; only an armed REC draws the marker.
    EXPECT_EQ(r.seq.stepMarker, -1) << "not armed";
    r.act([](tv8::app::Tavrin& h) { h.input().setRecArmed(true); });
    r.refresh();
    // selectedStep counts from 1 and the marker from 0, so step 5 marks cell 4.
    EXPECT_EQ(r.seq.stepMarker, 4);
    r.act([](tv8::app::Tavrin& h) { h.selectedStep = 17; });
    r.refresh();
    // 17 maps to 16, outside 0..15, so there is no marker.
    EXPECT_EQ(r.seq.stepMarker, -1) << "outside 0..15";
    r.act([](tv8::app::Tavrin& h) {
        h.selectedStep = 3;
        h.editingSeq = 2;
        h.sets().setFollowPlay(false);
    });
    r.refresh();
    // This is checked only when the roll really shows a pattern other than 2. The hub decides that
    // from follow-play and playback.
    if (r.hub().rollViewNum() != 2) {
        EXPECT_EQ(r.seq.stepMarker, -1) << "the roll shows another pattern";
    }
    r.act([](tv8::app::Tavrin& h) {
        h.editingSeq = 1;
        h.conductor().seqPlayClick();
    });
    r.refresh();
    double expected = -1;
    // While playing, the marker follows the playhead's step on the pattern the roll shows. It is
    // shifted by one, and anything outside 0..15 gives -1.
    r.act([&](tv8::app::Tavrin& h) { expected = h.transport().activeStepAtPlayhead(*h.rollSeqPtr()) - 1; });
    EXPECT_EQ(r.seq.stepMarker, expected >= 0 && expected <= 15 ? static_cast<int>(expected) : -1);
}

TEST(SeqSection, AMarkerChangeRepaintsOnlyTheRulerBand)
{
    SeqRig r;
    // Records every area the section invalidates; a whole repaint is logged as the -1, -1, 0, 0
    // entry.
    struct Log : juce::CachedComponentImage {
        std::vector<juce::Rectangle<int>> areas;
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas.push_back({-1, -1, 0, 0});
            return true;
        }
        bool invalidate(const juce::Rectangle<int>& a) override
        {
            areas.push_back(a);
            return true;
        }
        void releaseResources() override {}
    };
    auto* log = new Log();
    r.seq.setVisible(true);
    r.seq.setCachedComponentImage(log);
    // One refresh before clearing the log, so that only the marker change is recorded.
    r.refresh(false);
    log->areas.clear();
    r.act([](tv8::app::Tavrin& h) { h.input().setRecArmed(true); });
    r.refresh(false);
    std::vector<juce::Rectangle<int>> own;
    // Only 816 x 13 areas are the ruler band. Other parts may invalidate their own areas, but none
    // may be whole.
    for (const auto& a : log->areas)
        if (a.getWidth() == 816 && a.getHeight() == 13)
            own.push_back(a);
    // The band sits at x 22 and 40 px under rollTop (332 when folded).
    EXPECT_EQ(own, std::vector<juce::Rectangle<int>>{juce::Rectangle<int>(22, 332 + 40, 816, 13)});
    for (const auto& a : log->areas)
        EXPECT_NE(a, juce::Rectangle<int>(-1, -1, 0, 0)) << "no whole repaint";
    r.seq.setCachedComponentImage(nullptr);
}

TEST(SeqSection, RulerPressesEnterTheirStepAndTheRulerPaints)
{
    struct Case {
        int x;
        int step;
    };
    // The ruler is 782 wide, so each step is 782 / 16 = 48.875 px. x 48 falls in step 1 and x 49
    // in step 2; 733 / 48.875 is under 15 and 734 / 48.875 just over, so they give steps 15 and
    // 16. Points outside the ruler are held to 1..16.
    for (const Case& c : {Case{0, 1}, Case{48, 1}, Case{49, 2}, Case{733, 15}, Case{734, 16}, Case{781, 16},
                          Case{-5, 1}, Case{5000, 16}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SeqSection::rulerStep(c.x, 782), c.step);
    }
    // A zero width gives step 1, not a division by zero.
    EXPECT_EQ(SeqSection::rulerStep(10, 0), 1);

    SeqRig r;
    // x 760 / 48.875 is about 15.5, which is step 16.
    r.seq.rulerHit.mouseDown(tv8test::mouseEvent(r.seq.rulerHit, {760, 6}, {760, 6}, 1, false));
    EXPECT_EQ(r.hub().selectedStep, 16);
    r.seq.rulerHit.mouseDown(tv8test::mouseEvent(r.seq.rulerHit, {0, 6}, {0, 6}, 1, false));
    EXPECT_EQ(r.hub().selectedStep, 1);

    r.act([](tv8::app::Tavrin& h) {
        h.input().setRecArmed(true);
        h.selectedStep = 3;
    });
    r.refresh();
    ASSERT_EQ(r.seq.stepMarker, 2);
    // Renders the section's top 700 px, which hold the folded roll's ruler at 332 + 40.
    const auto img = r.seq.createComponentSnapshot({0, 0, 842, 700}, false, 1.0f);
    const int y = 332 + 40;
    EXPECT_EQ(img.getPixelAt(30, y + 6).getARGB(), 0xffcfcfcfu) << "the band";
    EXPECT_EQ(img.getPixelAt(56, y + 6).getARGB(), 0xffa9a9a9u) << "a tick";
    // The marked cell (step 3) in the information blue with a white number.
    const int cell = 56 + static_cast<int>(48.875 * 2);
    EXPECT_EQ(img.getPixelAt(cell + 40, y + 2).getARGB(), col::seq::info.getARGB());
    // The numbers are drawn smoothed: look for the darkest and lightest ink in their cells.
    auto reds = [&](int x0) {
        // Scans the red channel of a cell's text area, skipping 3 px on the left, for the darkest
        // and the lightest ink.
        int lo = 255, hi = 0;
        for (int x = x0 + 3; x < x0 + 14; ++x)
            for (int yy = y; yy < y + 13; ++yy) {
                lo = std::min<int>(lo, img.getPixelAt(x, yy).getRed());
                hi = std::max<int>(hi, img.getPixelAt(x, yy).getRed());
            }
        return std::pair{lo, hi};
    };
    EXPECT_GT(reds(cell).second, 0xe0) << "a white number on the blue cell";
    // 56 + 196 is about four steps in, the cell of step 5. 56 + 49 is the cell of step 2.
    EXPECT_LT(reds(56 + 196).first + 10, reds(56 + 49).first) << "step 5 darker than step 2";
    EXPECT_LT(reds(56 + 196).first, 0xa0);
}

// ------ Caption

TEST(SeqSection, TheRollCaptionNamesSetPatternAndRole)
{
    // Set index 0, 1 and 2 name Original, Captured and Build. The role is shown in title case, and
    // "chords" in any case becomes Keys.
    EXPECT_EQ(SeqSection::captionText(1, 3, "BASS"), "Captured P3 - Bass");
    EXPECT_EQ(SeqSection::captionText(0, 1, "chords"), "Original P1 - Keys");
    EXPECT_EQ(SeqSection::captionText(0, 1, "Chords"), "Original P1 - Keys");
    EXPECT_EQ(SeqSection::captionText(2, 16, "lead"), "Build P16 - Lead");

    SeqRig r;
    EXPECT_TRUE(r.seq.caption.getText().startsWith("Original P1 - "));
    // The caption takes the colour of the shown set: accent for ORIGINAL and setCaptured for
    // CAPTURED.
    EXPECT_EQ(r.seq.caption.findColour(juce::Label::textColourId), pal().accent);
    r.showCaptured();
    r.refresh();
    EXPECT_TRUE(r.seq.caption.getText().startsWith("Captured P1 - "));
    EXPECT_EQ(r.seq.caption.findColour(juce::Label::textColourId), pal().setCaptured);
}

TEST(SeqSection, LabelsAreWrittenOnlyWhenTheyDiffer)
{
    SeqRig r;
    const juce::String caption = r.seq.caption.getText();
    const juce::String tempo = r.seq.tempoLabel.getText();
    int repaints = 0;
    r.seq.noteOffset.setVisible(true);
    // Counts the offset box's invalidations during refreshes that change nothing.
    r.seq.noteOffset.setCachedComponentImage(new tv8test::RepaintCounter(r.seq.noteOffset, repaints));
    repaints = 0; // installing it repaints
    for (int i = 0; i < 3; ++i)
        r.refresh(false);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(r.seq.caption.getText(), caption);
    EXPECT_EQ(r.seq.tempoLabel.getText(), tempo);
    r.seq.noteOffset.setCachedComponentImage(nullptr);
}

// ------ The curve editor

TEST(SeqSection, OpeningTheCurveEditorTwiceKeepsTheNewestAndRefreshFeedsIt)
{
    // Skips this test without a display, because the editor opens in a call-out box.
    TV8_NEEDS_DISPLAY("the call-out box");
    SeqRig r;
    // This static setting is shared by every section. It is switched back at the end, and all
    // call-outs are cancelled, so later tests start without it.
    SeqSection::calloutsKeepInBackground = true;
    r.seq.openEnergyCurves();
    // curves holds the editor that is open now, so after a second open it must point at a new one.
    EnergyEditor* first = r.seq.curves.getComponent();
    r.seq.openEnergyCurves();
    EnergyEditor* second = r.seq.curves.getComponent();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->getWidth(), 470);
    EXPECT_EQ(second->getHeight(), 196);
    r.act([](tv8::app::Tavrin& h) {
        h.sets().putDevelopEnergy(4, 80);
        h.selection().setLoopRange(3, 9);
    });
    r.refresh();
    // The refresh copies the energy curve and the LOOP range from the hub into the open editor.
    EXPECT_EQ(second->energy[4], 80);
    EXPECT_EQ(second->lo, 3);
    EXPECT_EQ(second->hi, 9);
    EXPECT_TRUE(r.seq.curvesShaped);
    // The first editor may already be gone with its box, and then curves holds no pointer to it;
    // hence the guard.
    if (first != nullptr) {
        EXPECT_NE(first->energy[4], 80) << "the older editor is not fed";
    }
    SeqSection::calloutsKeepInBackground = false;
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    tv8test::pump(50);
}
