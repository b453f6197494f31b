// The sequencer section's construction, adoption into the hosts, layout, folds, ruler and
// the curve editor's box. Message thread; only the banner and ruler handlers take the hub lock.
#include "gui/sections/seq/SeqSection.h"

#include <cmath>

#include "app/cauldron/Cauldron.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/twist/Twist.h"
#include "chaos/Live.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"
#include "gui/sections/cauldron/CauldronView.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/roll/VelView.h"
#include "gui/sections/seq/EnergyEditor.h"
#include "gui/sections/sets/LoopBar.h"
#include "gui/sections/sets/SetsGrid.h"
#include "gui/sections/sets/SetsHost.h"
#include "gui/sections/voice/ChipPanel.h"
#include "gui/sections/voice/VoicePanel.h"

namespace tv8::gui {

// Read only by openEnergyCurves: when true, the editor's box opens inside the top-level window as
// a modal child, not as a desktop call-out.
bool SeqSection::calloutsKeepInBackground = false;

namespace {

// The pictured buttons' panel points; the sets host sits at (20, 410) of the panel.
const juce::Point<float> kSetsOrigin{20, 410};
// Panel points of the EVOLVE and APPLY pictures; layoutSets passes each to placePicture together
// with kSetsOrigin.
const juce::Point<float> kEvolveAt{1547.1f, 1185.0f}, kApplyAt{1251.4f, 1192.0f};

// The ruler: 16 steps of 782 / 16 px after the roll's 34 px key strip.
constexpr int kRulerX = 56, kRulerW = 782, kRulerH = 13;
// 782 / 16, so step 16 ends at 56 + 16 × 48.875 = 838, the right edge of the 816 px roll that
// starts at 22.
constexpr double kRulerStep = 48.875;

// Turns a reference into a pointer so that members and dereferenced unique_ptrs can share one
// braced list of juce::Component*.
juce::Component* comp(juce::Component& c) { return &c; }

// A vertical thumb slider of width 30 whose thumb travel centres on y: the thumb radius r
// is the look's for that slider.
void placeThumbSlider(juce::Slider& s, int x, double centreY, int extra)
{
    // A zero height is replaced by 30 first, so the look asks for the thumb radius of a slider
    // with a usable size.
    s.setSize(30, s.getHeight() > 0 ? s.getHeight() : 30);
    const int r = s.getLookAndFeel().getSliderThumbRadius(s);
    // The slider's top sits r above centreY and its height is one thumb plus the extra travel. For
    // example, r = 9 with centreY 58 and extra 56 gives top 49 and height 74.
    s.setBounds(x, static_cast<int>(std::lround(centreY - r)), 30, 2 * r + extra);
}

// The shared combo look for the DIVISION, key root and key scale selects in the sets host.
void selectLook(Select& s)
{
    setBakedCombo(s, false, false, true, 11, false);
    s.setColour(juce::ComboBox::textColourId, col::seq::selectInk);
    s.setJustificationType(juce::Justification::centred);
}

} // namespace

// ------ Construction

SeqSection::RulerHit::~RulerHit() = default;

// e.x is local to the ruler surface, which is what rulerStep expects together with the surface's
// own width. A press with no handler set does nothing.
void SeqSection::RulerHit::mouseDown(const juce::MouseEvent& e)
{
    if (onPress)
        onPress(e.x);
}

// Only looks, items, ranges and handlers are set up here. The control groups reach their hosts
// later, through the adopt calls.
SeqSection::SeqSection(Ctx& context) : Section(context, "")
{
    presets.setTextWhenNothingSelected("Presets");
    {
        juce::StringArray names;
        for (const auto& p : app::Twist::chPresets())
            names.add(juce::String::fromUTF8(p.name.c_str()));
        // Item ids start at 1, so preset k of chPresets() gets id k + 1.
        presets.setItems(names, 1);
    }

    setSetPill(btn[Original], 0, true, 11, 5);
    setSetPill(btn[Captured], 1, true, 11, 5);
    setSetPill(btn[Build], 2, true, 11, 5);
    setSetPill(btn[AcceptBuild], 2, true, 11, 5);
    setRole(btn[Sync], Role::Led, 9.5);
    setTransport(btn[Play], Transport::Play);
    setTransport(btn[Back], Transport::Back);
    setTransport(btn[Next], Transport::Next);
    setTransport(btn[Rec], Transport::Rec);
    const std::pair<B, const char*> texts[] = {{Original, "Original"}, {Captured, "Captured"}, {Build, "Build"},
                                               {AcceptBuild, "Accept Build"}, {Sync, "Sync"}, {Rec, ""}};
    for (const auto& [i, t] : texts)
        btn[i].setButtonText(t);

    for (juce::Slider* s : {&amount, &density}) {
        s->setSliderStyle(juce::Slider::LinearVertical);
        s->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        // AMOUNT and DENSITY both run 0..100 in whole steps.
        s->setRange(0, 100, 1);
    }
    evolveAmount.setSliderStyle(juce::Slider::LinearVertical);
    evolveAmount.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // The EVOLVE amount runs 5..100 in steps of 5, so it never reaches 0.
    evolveAmount.setRange(5, 100, 5);

    for (int g = 0; g < 3; ++g) {
        juce::StringArray items{"Auto"};
        for (const auto& [id, label] : chaos::algoNames(chaos::kGroups[static_cast<std::size_t>(g)]))
            items.add(juce::String::fromUTF8(label.c_str()));
        // Item 1 is always "Auto" and group g's algorithm labels follow from id 2; algoIdFor and
        // algoItemFor map between these ids and algorithm ids.
        algos[static_cast<std::size_t>(g)].setItems(items, 1);
    }

    // The roll block's looks: it stays in the section.
    setRole(focus, Role::Soft, 15);
    setRadius(focus, 6);
    focus.setButtonText("Focus");
    setRole(clear, Role::Outline, 10.5);
    clear.setButtonText("ClearStep");
    setRole(scaleToGrid, Role::Soft, 9.5);
    for (Btn& b : lengths) {
        setRole(b, Role::Segment, 10);
        setRadius(b, 10);
    }
    caption.setColour(juce::Label::textColourId, pal().label);
    caption.setFont(labelFont(14.5f, true).italicised());

    wireTransport();
    wireTwist();
    wireRollTools();
    wireEvolve();

    setsGrid = std::make_unique<SetsGrid>(ctx);
    loopBar = std::make_unique<LoopBar>(ctx);
    addAndMakeVisible(*setsGrid);
    addAndMakeVisible(*loopBar);
    tempo = std::make_unique<KnobView>(ctx, "knobTempo", "TEMPO",
                                       [](double v) { return juce::String(static_cast<juce::int64>(std::llround(v))); });
    tempo->interval = 1.0;
    cauldronPanel = std::make_unique<CauldronView>(ctx);
    voicePanel = std::make_unique<VoicePanel>(ctx);
    chipPanel = std::make_unique<ChipPanel>(ctx);
    // The three panels start hidden; resized shows each one only while its fold is open.
    addChildComponent(*cauldronPanel);
    addChildComponent(*voicePanel);
    addChildComponent(*chipPanel);
    roll = std::make_unique<RollView>(ctx);
    vel = std::make_unique<VelView>(ctx, *roll);
    roll->setName("roll");
    vel->setName("vel");
    vel->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    rulerHit.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Opening or closing the velocity lane changes the heights of both the roll and the lane, so
    // the whole block is laid out again.
    vel->onToggle = [this] {
        resized();
        repaint();
    };

    twistBanner.setTooltip("Capture the pattern and work on the copy (CAPTURED) -- ORIGINAL is left as it is. "
                           "Click again to fold the panel.");
    cauldronBanner.setTooltip("Throw ingredients in the cauldron and cook the CAPTURED pattern -- each is a mix of "
                              "moves. ORIGINAL is left as it is.");
    voiceBanner.setTooltip("The active slot's Poly / Unison, its delay and its reverb -- a preset brings its own "
                           "Poly / Unison / delay, set them here as you like");
    chipBanner.setTooltip("Experimental: the active slot as a modern chip -- a plain wave, a fast arp, the crush, "
                          "stepped volume -- and the drums as chip drums");
    // TWIST IT and MAGIC CAULDRON only ask the hub to toggle. The fold itself follows later, when
    // refreshFolds reads isOpen() back.
    twistBanner.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.twist().doItToggle(); }); };
    cauldronBanner.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.cauldron().cauldronToggle(); }); };
    // VOICE and CHIP folds are kept only in this section. No hub state changes, so they flip at
    // once.
    voiceBanner.onClick = [this] { flipOwnFold(voiceOpen, true); };
    chipBanner.onClick = [this] { flipOwnFold(chipOpen, false); };

    rulerHit.onPress = [this](int x) {
        // The step is worked out here, outside the act call, and only the number 1..16 is captured
        // for the hub.
        const int step = rulerStep(x, rulerHit.getWidth());
        ctx.act([step](app::Tavrin& hub) { hub.edit().setEntryStep(step); });
    };

    for (juce::Component* c : {comp(*roll), comp(*vel), comp(caption), comp(focus), comp(clear), comp(rulerHit)})
        addAndMakeVisible(c);
    for (Btn& b : lengths)
        addAndMakeVisible(b);
    // SCALE TO GRID is added hidden, unlike the other roll tools.
    addChildComponent(scaleToGrid);
}

SeqSection::~SeqSection()
{
    // The panels and the views may sit in hosts the main view deletes after the section.
    for (juce::Component* c : setsControls())
        if (auto* p = c->getParentComponent())
            p->removeChildComponent(c);
    // Both control lists are walked again here, so they must name the same components the adopt
    // calls added.
    for (juce::Component* c : twistControls())
        if (auto* p = c->getParentComponent())
            p->removeChildComponent(c);
    for (juce::Component* c : {comp(voiceBanner), comp(*voicePanel), comp(chipBanner), comp(*chipPanel),
                               comp(cauldronBanner), comp(*cauldronPanel)})
        if (auto* p = c->getParentComponent())
            p->removeChildComponent(c);
}

// The order is the order in which adoptSets adds the controls, and so their z-order in the host.
std::vector<juce::Component*> SeqSection::setsControls()
{
    return {&apply, tempo.get(), &tempoLabel, &division, &keyRoot, &keyScale, &noteOffset, &btn[Overdub],
            &btn[Quant], &btn[Vel], &evolveAmount, &evolveAmountLabel, &evolveSeedLabel, &reseed, &evolve,
            &evolveMenu, setsGrid.get(), loopBar.get(), &btn[Original], &btn[Captured], &btn[Build],
            &btn[AcceptBuild], &btn[Sync], &btn[Play], &btn[Next], &btn[Back], &btn[Rec]};
}

std::vector<juce::Component*> SeqSection::twistControls()
{
    // twistBanner and presets come first; resized leaves these two visible while the fold is
    // closed.
    std::vector<juce::Component*> v = {&twistBanner, &presets, &surprise, &slots, &amount, &amountLabel, &again,
                                       &keep, &reset};
    for (Btn& b : keeps)
        v.push_back(&b);
    for (juce::Component* c : {comp(undo), comp(seed), comp(seedLabel)})
        v.push_back(c);
    for (Btn& b : divs)
        v.push_back(&b);
    for (Btn& b : ratchets)
        v.push_back(&b);
    for (juce::Component* c : {comp(density), comp(densityLabel), comp(lensSeed), comp(lensSeedLabel), comp(fwd),
                               comp(rev), comp(pong)})
        v.push_back(c);
    // Each group button is followed by its algorithm select.
    for (std::size_t g = 0; g < 3; ++g) {
        v.push_back(&groups[g]);
        v.push_back(&algos[g]);
    }
    for (Btn& b : mems)
        v.push_back(&b);
    return v;
}

// ------ Adoption

void SeqSection::adoptSets(juce::Component& host)
{
    // setsHost stays null if the host is not a SetsHost. resized then skips layoutSets, but the
    // controls are still added.
    setsHost = dynamic_cast<SetsHost*>(&host);
    for (juce::Component* c : setsControls())
        host.addAndMakeVisible(c);

    for (Btn* b : {&btn[Overdub], &btn[Quant], &btn[Vel]})
        setRole(*b, Role::Segment, 10.5);
    btn[Quant].setButtonText("Quantize");
    btn[Vel].setButtonText("Vel");
    btn[Overdub].setButtonText("Overdub");
    // A zero cap is set here; layoutSets, called at the end of this method, sets the real cap
    // centre once the knob has bounds.
    tempo->setCap(0, 0, Cap::Mid);
    tempoLabel.setFont(labelFont(11, true));
    for (Select* s : {&division, &keyRoot, &keyScale})
        selectLook(*s);
    noteOffset.setFigma({0, 0, 16, 20}, {41, 0, 15, 20}, {17, 2, 22, 16});
    setPicture(apply, Pic::Apply);
    setPicture(evolve, Pic::Capture);
    setRole(reseed, Role::Soft, 10.5);
    reseed.setButtonText("Reseed");
    setMenuOpener(evolveMenu);
    setThumbSlider(evolveAmount, 9, 0);
    evolveAmountLabel.setFont(labelFont(11, true));
    evolveSeedLabel.setFont(labelFont(12, false).italicised());
    evolveSeedLabel.setColour(juce::Label::textColourId, col::seq::hint);
    evolveSeedLabel.setJustificationType(juce::Justification::centred);
    layoutSets();
}

void SeqSection::adoptTwist(juce::Component& host)
{
    twistHost = &host;
    for (juce::Component* c : twistControls())
        host.addAndMakeVisible(c);

    setBanner(twistBanner, "Twist It", true);
    setBakedCombo(presets, true, true, false, 11, false);
    presets.setColour(juce::ComboBox::textColourId, col::seq::selectInk);
    presets.setJustificationType(juce::Justification::centred);
    setRole(surprise, Role::Primary, 11);
    surprise.setButtonText("Surprise Me");
    setRole(seed, Role::Soft, 11);
    setRadius(seed, 5);
    for (Label* l : {&seedLabel, &lensSeedLabel}) {
        l->setFont(monoFont(11.5f, false));
        l->setColour(juce::Label::textColourId, col::seq::hint);
        l->setJustificationType(juce::Justification::centred);
    }
    setRole(slots, Role::Led, 9.5);
    slots.setButtonText("Slots");
    const char* groupTexts[] = {"Rhythm", "Melody", "Motif"};
    for (std::size_t g = 0; g < 3; ++g) {
        setRole(groups[g], Role::Segment, 10.5);
        setRadius(groups[g], 5);
        groups[g].setButtonText(groupTexts[g]);
        setBakedCombo(algos[g], false, false, false, 11, false);
        algos[g].setColour(juce::ComboBox::textColourId, col::seq::selectInk);
        algos[g].setJustificationType(juce::Justification::centred);
    }
    setThumbSlider(amount, 9, 0);
    setThumbSlider(density, 9, 0);
    const char* keepTexts[] = {"Pitch", "Contour", "Range", "Ends"};
    for (std::size_t k = 0; k < 4; ++k) {
        setRole(keeps[k], Role::Segment, 10);
        setRadius(keeps[k], 4);
        keeps[k].setButtonText(keepTexts[k]);
    }
    const std::pair<Btn*, const char*> rows[] = {{&again, "Again"}, {&keep, "Keep"}, {&reset, "Reset"}};
    for (const auto& [b, t] : rows) {
        setRole(*b, Role::Segment, 10.5);
        setRadius(*b, 10);
        b->setButtonText(t);
    }
    // AGAIN starts selected.
    again.setToggleState(true, juce::dontSendNotification);
    setRole(undo, Role::Soft, 11);
    undo.setButtonText("Undo");

    for (Btn* b : {&fwd, &rev, &pong}) {
        setRole(*b, Role::Segment, 10);
        setRadius(*b, 5);
        b->setTooltip("PLAYHEAD: every pattern plays forward (REV and PONG are not available)");
    }
    // Only FWD can be selected: REV and PONG are disabled and their tooltip says so.
    fwd.setToggleState(true, juce::dontSendNotification);
    rev.setEnabled(false);
    pong.setEnabled(false);

    for (Btn& b : divs) {
        setRole(b, Role::Segment, 10.5);
        setRadius(b, 5);
    }
    for (Btn& b : ratchets) {
        setRole(b, Role::Segment, 10.5);
        setRadius(b, 5);
    }
    setRole(lensSeed, Role::Soft, 11);
    setRadius(lensSeed, 5);
    lensSeed.setButtonText("S");
    for (Btn& b : mems) {
        setRole(b, Role::Segment, 13);
        setRadius(b, 5);
    }
    // Every adopt call ends with its own layout, so the controls have bounds before the first
    // resized.
    layoutTwist();
}

void SeqSection::adoptVoice(juce::Component& host)
{
    voiceHost = &host;
    host.addAndMakeVisible(voiceBanner);
    host.addChildComponent(*voicePanel);
    host.addAndMakeVisible(chipBanner);
    // Both panels start hidden; only the banners are shown.
    host.addChildComponent(*chipPanel);
    setBanner(voiceBanner, "Voice & Delay", true);
    setBanner(chipBanner, "Chip Mode", true);
    layoutVoice();
}

void SeqSection::adoptCauldron(juce::Component& host)
{
    cauldronHost = &host;
    host.addAndMakeVisible(cauldronBanner);
    host.addChildComponent(*cauldronPanel);
    setBanner(cauldronBanner, "Magic Cauldron", true);
    layoutCauldron();
}

// ------ Layout

void SeqSection::layoutSets()
{
    btn[Original].setBounds(70, 4, 70, 28);
    btn[Captured].setBounds(70, 38, 70, 20);
    btn[Build].setBounds(70, 64, 70, 20);
    btn[Sync].setBounds(7, 58, 43, 19);
    // All coordinates here are relative to the sets host, not to the section.
    setsGrid->setBounds(153, 0, 591, 84);
    loopBar->setBounds(153, 90, 591, 26);
    btn[AcceptBuild].setBounds(762, 80, 79, 19);
    tempo->setBounds(315, 151, 49, 49);
    tempo->setCap(24.75f, 24.25f, Cap::Mid);
    tempoLabel.setBounds(320, 124, 41, 12);
    division.setBounds(392, 151, 44, 19);
    keyRoot.setBounds(457, 151, 30, 19);
    keyScale.setBounds(493, 151, 87, 19);
    noteOffset.setBounds(608, 149, 56, 20);
    btn[Quant].setBounds(393, 188, 58, 20);
    btn[Overdub].setBounds(457, 188, 55, 20);
    btn[Vel].setBounds(521, 188, 56, 20);
    evolveMenu.setBounds(737, 131, 99, 21);
    evolveAmountLabel.setBounds(691, 134, 50, 15);
    placeThumbSlider(evolveAmount, 700, 159.5, 40);
    evolveSeedLabel.setBounds(744, 161, 36, 15);
    reseed.setBounds(786, 158, 49, 20);
    placePicture(evolve, kEvolveAt, kSetsOrigin);
    placePicture(apply, kApplyAt, kSetsOrigin);
    btn[Play].setBounds(12, 156, 81, 38);
    btn[Next].setBounds(108, 165, 40, 21);
    btn[Back].setBounds(167, 165, 44, 21);
    btn[Rec].setBounds(229, 156, 39, 39);
}

void SeqSection::layoutTwist()
{
    twistBanner.setBounds(0, 0, 877, 20);
    // PRESETS sits inside the banner's 20 px strip, which is why it stays visible when the fold
    // closes.
    presets.setBounds(743, 4, 107, 14);
    surprise.setBounds(12, 40, 70, 30);
    slots.setBounds(17, 81, 43, 18);
    const int groupY[] = {41, 70, 98}, algoY[] = {41, 69, 98};
    for (std::size_t g = 0; g < 3; ++g) {
        groups[g].setBounds(101, groupY[g], 57, 20);
        algos[g].setBounds(168, algoY[g], 58, 20);
    }
    seed.setBounds(156, 124, 17, 17);
    seedLabel.setBounds(181, 126, 44, 15);
    amountLabel.setBounds(242, 34, 40, 14);
    placeThumbSlider(amount, 247, 58, 56);
    const int rowY[] = {50, 73, 97, 120};
    again.setBounds(291, rowY[0], 57, 20);
    keep.setBounds(291, rowY[1], 57, 20);
    reset.setBounds(291, rowY[2], 57, 20);
    for (std::size_t k = 0; k < 4; ++k)
        keeps[k].setBounds(360, rowY[k], 57, 20);
    undo.setBounds(481, 30, 59, 20);
    // Six memory buttons in three rows of two: even indices go left at x 475 (width 31), odd go
    // right at 511 (width 32), and rows fall 21 px apart. For example, m = 5 lands at (511, 124).
    for (std::size_t m = 0; m < 6; ++m) {
        const bool left = m % 2 == 0;
        mems[m].setBounds(left ? 475 : 511, 82 + 21 * static_cast<int>(m / 2), left ? 31 : 32, 19);
    }
    fwd.setBounds(601, rowY[0], 57, 20);
    rev.setBounds(601, rowY[1], 57, 20);
    pong.setBounds(601, rowY[2], 57, 20);
    lensSeed.setBounds(623, 124, 18, 17);
    lensSeedLabel.setBounds(650, 126, 44, 15);
    for (std::size_t d = 0; d < 3; ++d)
        divs[d].setBounds(688, rowY[d], 34, 20);
    for (std::size_t r = 0; r < 4; ++r)
        ratchets[r].setBounds(752, rowY[r], 30, 20);
    densityLabel.setBounds(808, 34, 40, 14);
    placeThumbSlider(density, 819, 58, 56);
}

void SeqSection::layoutVoice()
{
    voiceBanner.setBounds(0, 0, 877, 20);
    voicePanel->setBounds(0, 20, 877, 84);
    // With VOICE folded, the chip banner moves up by the voice panel's 84 px, from 104 to 20.
    chipBanner.setBounds(0, voiceOpen ? 104 : 20, 877, 20);
    chipPanel->setBounds(0, voiceOpen ? 124 : 40, 877, 170);
}

void SeqSection::layoutCauldron()
{
    cauldronBanner.setBounds(0, 0, 877, 20);
    cauldronPanel->setBounds(0, 20, 877, 141);
}

int SeqSection::rollTopFor(bool twist, bool cauldron, bool voice, bool chip)
{
    // A base of 546, less each folded panel's height (voice 84, chip 170), plus the twist and
    // cauldron block heights (160 open, 20 banner only). All folded gives 546 − 84 − 170 + 20 + 20
    // = 332, the initial rollTop.
    return 546 - (voice ? 0 : 84) - (chip ? 0 : 170) + (twist ? 160 : 20) + (cauldron ? 161 : 20);
}

int SeqSection::heightFor(int)
{
    // Uses the same fold terms as rollTopFor with a base 1031 higher, so the height is always
    // rollTop + 1031. All folded gives 1363. The width is ignored.
    return 1577 - (chipOpen ? 0 : 170) - (voiceOpen ? 0 : 84) + (twistOpen ? 160 : 20) + (cauldronOpen ? 161 : 20);
}

void SeqSection::resized()
{
    // Each host block is laid out only once its host has been adopted, so resized may run before
    // the adopt calls.
    if (setsHost != nullptr)
        layoutSets();
    if (twistHost != nullptr) {
        layoutTwist();
        for (juce::Component* c : twistControls())
            if (c != &twistBanner && c != &presets)
                c->setVisible(twistOpen);
    }
    if (cauldronHost != nullptr) {
        layoutCauldron();
        cauldronPanel->setVisible(cauldronOpen);
    }
    if (voiceHost != nullptr) {
        layoutVoice();
        voicePanel->setVisible(voiceOpen);
        chipPanel->setVisible(chipOpen);
    }
    // rollTop is recomputed from the flags on every layout; paint and the roll block below both
    // read it.
    rollTop = rollTopFor(twistOpen, cauldronOpen, voiceOpen, chipOpen);

    const int o = rollTop;
    const bool v = vel->open;
    caption.setBounds(120, o + 8, 128, 26);
    focus.setBounds(251, o + 7, 320, 28);
    clear.setBounds(581, o + 9, 67, 20);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i].setBounds(685 + 24 * static_cast<int>(i), o + 11, 21, 19);
    scaleToGrid.setBounds(700, o + 56, 132, 16);
    // The roll loses 40 px when the velocity lane opens. Closed, it ends at o + 281 and the 17 px
    // lane starts at o + 284. Open, it ends at o + 241 and the 57 px lane starts at o + 244. Both
    // ways the block ends at o + 301.
    roll->setBounds(22, o + 53, 816, v ? 188 : 228);
    // The press surface covers only the 16 step cells, from x 56, not the key strip under the
    // band's first 34 px.
    rulerHit.setBounds(kRulerX, o + 40, kRulerW, kRulerH);
    vel->setBounds(22, (v ? o - 40 : o) + 284, 816, v ? 57 : 17);
}

// ------ Painting and the ruler

void SeqSection::paint(juce::Graphics& g)
{
    // Paints on the section itself, so the ruler is drawn beneath rulerHit and the roll block's
    // child components.
    const int o = rollTop;
    g.setColour(col::seq::lengthInk);
    g.setFont(labelFont(11, true));
    g.drawText("Len", juce::Rectangle<int>(655, o + 12, 26, 18), juce::Justification::centredRight, false);

    g.setColour(col::seq::rulerBand);
    // The band spans the roll's full width, key strip included; the numbered cells start at
    // kRulerX.
    g.fillRect(22, o + 40, 816, kRulerH);
    g.setFont(monoFont(8, false));
    for (int i = 0; i < 16; ++i) {
        const double x = kRulerX + kRulerStep * i;
        const juce::Rectangle<int> text(static_cast<int>(x) + 3, o + 40, 45, kRulerH);
        // stepMarker -1 highlights no step. The highlight is 49 px wide, just over one 48.875 px
        // cell, so rounding leaves no gap.
        if (i == stepMarker) {
            g.setColour(col::seq::info);
            g.fillRect(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(o + 40), 49.0f, float(kRulerH)));
            g.setColour(col::seq::markerText);
        } else {
            // Steps 1, 5, 9 and 13 (i a multiple of 4) are drawn strong.
            g.setColour(i % 4 == 0 ? col::seq::rulerStrong : col::seq::rulerWeak);
        }
        g.drawText(juce::String(i + 1), text, juce::Justification::centredLeft, false);
        g.setColour(col::seq::rulerTick);
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(o + 40), 1.0f, float(kRulerH)));
    }
}

int SeqSection::rulerStep(int x, int width)
{
    // One cell is a sixteenth of the width. A width of zero or less gives step 1.
    const double cell = width * 0.0625;
    if (!(cell > 0))
        return 1;
    // For example, width 782 gives cells of 48.875; x 100 gives floor(2.05) + 1 = 3. Negative x
    // clamps to 1, and x past the end clamps to 16.
    const double s = std::floor(x / cell) + 1;
    return static_cast<int>(std::clamp(s, 1.0, 16.0));
}

// ------ Folds

void SeqSection::setFold(bool& flag, bool open)
{
    // Returns early when nothing changed, so refreshFolds can call this on every refresh without a
    // layout or onLayout.
    if (flag == open)
        return;
    flag = open;
    // The layout runs before onLayout, so heightFor and rollTop already reflect the new flag when
    // the main view lays the page out.
    resized();
    repaint();
    if (onLayout)
        onLayout();
}

void SeqSection::flipOwnFold(bool& flag, bool isVoice)
{
    // The panel is filled from the hub just before it opens, because refreshFolds refreshes only
    // open panels and this one has been stale while folded.
    if (!flag) {
        // Opening shows the panel as it is now; only the view changes, so no flag is raised.
        ctx.read([&](app::Tavrin& hub) {
            if (isVoice)
                voicePanel->refresh(hub);
            else
                chipPanel->refresh(hub);
        });
    }
    // Toggles whatever the flag was before the read.
    setFold(flag, !flag);
}

void SeqSection::refreshFolds(app::Tavrin& hub)
{
    // Only the hub-backed folds are read back here; VOICE and CHIP keep their local flags.
    setFold(twistOpen, hub.twist().isOpen());
    setFold(cauldronOpen, hub.cauldron().isOpen());
    const juce::String open = juce::CharPointer_UTF8("\xe2\x96\xbe  "), folded = juce::CharPointer_UTF8("\xe2\x96\xb8  ");
    const std::pair<Btn*, bool> banners[] = {
        {&twistBanner, twistOpen}, {&cauldronBanner, cauldronOpen}, {&voiceBanner, voiceOpen}, {&chipBanner, chipOpen}};
    for (const auto& [b, isOpen] : banners) {
        b->setToggleState(isOpen, juce::dontSendNotification);
        // The text is the open or folded prefix followed by the banner's component name, not its
        // original text.
        const juce::String t = (isOpen ? open : folded) + b->getName();
        // The text is set only when it differs, matching the section's rule of changing a control
        // only where its display differs.
        if (b->getButtonText() != t)
            b->setButtonText(t);
    }
    // Closed panels are not refreshed; flipOwnFold refreshes a VOICE or CHIP panel when it opens.
    if (cauldronOpen)
        cauldronPanel->refresh(hub);
    if (voiceOpen)
        voicePanel->refresh(hub);
    if (chipOpen)
        chipPanel->refresh(hub);
}

// ------ The curve editor

namespace {

// Owns the editor and its box while the self-test keeps the box in the background.
struct CurvesHolder : juce::ModalComponentManager::Callback {
    std::unique_ptr<EnergyEditor> editor;
    std::unique_ptr<juce::CallOutBox> box;
    // Nothing happens at the end of the modal state; the holder's own deletion cleans up.
    void modalStateFinished(int) override {}
    // Destroys the box before the editor it displays.
    ~CurvesHolder() override { box.reset(); }
};

} // namespace

void SeqSection::openEnergyCurves()
{
    auto editor = std::make_unique<EnergyEditor>(ctx);
    editor->setSize(470, 196);
    // The SafePointer is taken before ownership moves, so it goes null on its own once the box
    // deletes the editor.
    curves = editor.get();
    const juce::Rectangle<int> target = evolveMenu.getScreenBounds();
    if (!calloutsKeepInBackground) {
        // JUCE's asynchronous call-out owns the editor and deletes itself when dismissed, so
        // nothing here is kept.
        auto& box = juce::CallOutBox::launchAsynchronously(std::move(editor), target, nullptr);
        box.setLookAndFeel(lightLook());
        return;
    }
    // Inside the window rather than on the desktop: a box of its own window is dismissed by
    // the window system whenever the main window is configured, which a run cannot steer.
    auto* top = getTopLevelComponent();
    auto* holder = new CurvesHolder();
    holder->editor = std::move(editor);
    // The target comes from screen bounds, so it is turned into the top-level component's
    // coordinates before the box is parented there.
    holder->box = std::make_unique<juce::CallOutBox>(*holder->editor, top->getLocalArea(nullptr, target), top);
    holder->box->setLookAndFeel(lightLook());
    holder->box->setVisible(true);
    // The modal manager deletes the holder, and with it the box, when the box leaves its
    // modal state.
    holder->box->enterModalState(false, holder, false);
}

// ------ For the self-test

int SeqSection::rollNotes(bool muted) const
{
    int n = 0;
    // Each note adds 1 when its thinned flag matches muted, as a bool converts to 0 or 1.
    for (const auto& note : roll->notes)
        n += note.thinned == muted;
    return n;
}

bool SeqSection::velExpanded() const
{
    // Reads the lane's own flag, the same one resized uses for the roll block's heights.
    return vel->open;
}

juce::String SeqSection::velTag() const
{
    return vel->hint;
}

} // namespace tv8::gui
