// The drum section's controls: construction from the knob and button tables, the fixed
// layout, the handlers and the 30 Hz refresh.
#include "gui/sections/drums/DrumSection.h"

#include <cmath>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/core/Conductor.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/input/Input.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "audio/DrumValues.h"
#include "gui/base/AudioOutput.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/look/TavrinLight.h"
#include "gui/widgets/Layout.h"
#include "model/Pattern.h"
#include "sounds/DrumSettings.h"

namespace tv8::gui {

namespace {

// Returned by heightFor whatever width it is given.
constexpr int kHeight = 710;
constexpr const char* kEchoOn = "knobDrumEchoOn";
// Tooltip REC gets from refresh while the sets report recording as locked; otherwise refresh sets
// the plain REC text.
constexpr const char* kRecLockedTip = "REC records into ORIGINAL: click Original first";

// One row per voice knob: the hub parameter id, the label, the range, the value-text function, the
// hint caption and the value an Alt-double-click restores.
struct VoiceKnobRow {
    const char* id;
    const char* label;
    double min, max;
    juce::String (*text)(double);
    const char* caption;
    double doubleClick;
};

// Index 4 (send) is built hidden and gets no bounds in resized; its value is still shown each
// refresh.
const VoiceKnobRow kVoiceKnobs[5] = {
    {"level", "LEVEL", 0, 1, drumPercentText, "output level", 1.0},
    {"tune", "TUNE", -24, 24, drumTuneText, "pitch, semitones", 0.0},
    {"tone", "TONE", 0, 1, drumPercentText, "brightness", 0.5},
    {"decay", "DECAY SCALE", 0, 1, drumPercentText, "decay, all", 0.5},
    {"send", "ECHO SEND", 0, 1, drumPercentText, "", 0.0},
};

// One row per FM knob; log is passed to PlainKnob as its last argument, and the range comes from
// the hub table at the same index.
struct FmKnobRow {
    const char* id;
    const char* label;
    bool log;
    juce::String (*text)(double);
    const char* caption; // UTF-8
};

// The ranges are the hub's (DRUM_FM_KNOBS), in the same order.
const FmKnobRow kFmKnobs[11] = {
    {"pEnv", "PITCH ENV", false, drumPitchEnvText, "sweep depth"},
    {"pTime", "PITCH TIME", true, drumTimeText, "sweep speed"},
    {"ratio", "RATIO", true, drumRatioText, "operator relation"},
    {"fmAmt", "FM AMOUNT", false, drumPercentText, "index peak"},
    {"fmDec", "FM DECAY", true, drumTimeText, "index envelope"},
    {"fb", "FEEDBACK", false, drumPercentText, "grit \xe2\x86\x92 noise"},
    {"warp", "WARP", false, drumPercentText, "wavefold"},
    {"noise", "NOISE", false, drumPercentText, "air / snap"},
    {"dec", "DECAY", true, drumTimeText, "amp envelope"},
    {"drive", "DRIVE", false, drumPercentText, "saturation"},
    {"blend", "BLEND", false, drumBlendText, "hybrid A \xe2\x86\x94 FM"},
};

// The ids are hub knob ids: each KnobView reads and writes its own knob through ctx, so the
// section gives no callback.
struct EchoKnobRow {
    const char* id;
    const char* label;
    const char* caption;
};

const EchoKnobRow kEchoKnobs[5] = {
    {"knobDrumEchoDiv", "DIVISION", "tempo-synced"},
    {"knobDrumEchoFb", "FEEDBACK", "repeats"},
    {"knobDrumEchoTone", "TONE", "repeats darken"},
    {"knobDrumEchoWow", "WOW", "tape wobble"},
    {"knobDrumEchoWet", "WET", "echo return"},
};

// Combo item ids are the index + 1 (Deep = 1), and algoSelect.onPick subtracts 1 before handing
// the algorithm to the hub.
const char* const kAlgorithms[4] = {"Deep", "Clang", "Ring", "Crush"};

// The voice keys as the buttons show them: HC is labelled after the clap it plays.
juce::String voiceLabel(int i)
{
    // Every other key comes from kDrumKeys at the same index, so i must stay below that table's
    // size (callers use 0..10).
    return i == 6 ? juce::String("CP") : juce::String(model::kDrumKeys[static_cast<size_t>(i)]);
}

// fmField takes a non-const state, so a copy is searched; an id it does not find shows as 0.
double fmValue(const mix::DrumFmState& s, int k)
{
    mix::DrumFmState copy = s;
    const double* f = synths::fmField(copy, kFmKnobs[k].id);
    return f ? *f : 0.0;
}

// Same lookup as fmValue, for the voice parameters, by kVoiceKnobs' id.
double paramValue(const mix::DrumParams& p, int k)
{
    mix::DrumParams copy = p;
    const double* f = synths::paramField(copy, kVoiceKnobs[k].id);
    return f ? *f : 0.0;
}

// nearbyint follows the current rounding mode, under the default mode halves go to even: 2.5 gives
// 2, 3.5 gives 4, 43.3 gives 43.
int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// Compares first, so the 30 Hz refresh leaves an unchanged tooltip alone.
template <typename T>
void setTip(juce::SettableTooltipClient& c, const T& tip)
{
    if (c.getTooltip() != tip)
        c.setTooltip(tip);
}

// Same guard for button text, called on every refresh.
void setText(juce::Button& b, const juce::String& text)
{
    if (b.getButtonText() != text)
        b.setButtonText(text);
}

} // namespace

// ------ Construction

DrumSection::DrumSection(Ctx& context)
    : Section(context, ""), grid(std::make_unique<DrumGrid>(context, voice)),
      syncButton("SYNC", Tone::Neutral, 10), copyRangeButton("Copy to Range", Tone::Neutral, 10),
      clearButton("CLEAR DRUMS", Tone::Red, 11), soloButton("SOLO", Tone::Accent, 9.5f),
      kitButton(juce::CharPointer_UTF8("KIT  \xe2\x96\xbe"), Tone::Neutral, 9.5f),
      beatsButton(juce::CharPointer_UTF8("BEATS  \xe2\x96\xbe"), Tone::Accent, 9.5f),
      prevBeatButton(juce::CharPointer_UTF8("\xe2\x97\x80"), Tone::Neutral, 9),
      nextBeatButton(juce::CharPointer_UTF8("\xe2\x96\xb6"), Tone::Neutral, 9), resetButton("Reset", Tone::Neutral, 10),
      hitButton("Hit", Tone::Neutral, 10), playButton("PLAY", Tone::Green, 11), recButton("REC", Tone::Red, 11),
      nextButton("NEXT", Tone::Accent, 11), backButton("BACK", Tone::Neutral, 11), setPill("Original", Tone::Accent, 10),
      row(std::make_unique<DrumPatternRow>(context))
{
    // The section itself takes no clicks, only its children do, so the view painted behind it
    // stays reachable where no control lies.
    setInterceptsMouseClicks(false, true);
    grid->setName("drumGrid");
    addAndMakeVisible(*grid);

    syncButton.setButtonText("Sync");
    setRole(syncButton, Role::Led, 10);
    setRole(copyRangeButton, Role::Soft, 10);
    clearButton.setButtonText("ClearStep");
    setRole(clearButton, Role::Outline, 10.5);
    soloButton.setButtonText("Solo");
    setRole(soloButton, Role::Led, 10);
    setDarkWhenOn(soloButton);
    setMenuOpener(kitButton);
    setMenuOpener(beatsButton);
    beatsButton.setButtonText("Beats");
    setRole(prevBeatButton, Role::Soft, 9);
    setRole(nextBeatButton, Role::Soft, 9);
    setPicture(resetButton, Pic::Reset);
    setPicture(hitButton, Pic::Hit);
    setTransport(playButton, Transport::Play);
    setTransport(recButton, Transport::Rec);
    recButton.setButtonText({});
    setTransport(nextButton, Transport::Next);
    setTransport(backButton, Transport::Back);
    setSetPill(setPill, 0, true, 9.5, 6);

    syncButton.setTooltip("Sync: the drum grid (and the piano roll) follow the playing pattern; off: they stay on the selected one");
    soloButton.setTooltip("Solo: only the drums play (every slot is silent)");
    clearButton.setTooltip("ClearStep: take every drum note out of the selected pattern");
    copyRangeButton.setTooltip("Copy to Range: the drums of the selected pattern into every other pattern of the LOOP range "
                               "(whatever they held). To copy one pattern: drag it onto another in the pattern row");
    kitButton.setTooltip("KIT: load a whole drum kit (every voice's sound and DRUM DELAY; the patterns, volume and mute stay)");
    beatsButton.setTooltip("BEATS: a ready drum pattern (by style) into the selected pattern -- pick another for the next "
                           "one; the kit and tempo stay");
    prevBeatButton.setTooltip("The previous beat (BEATS) into the selected pattern");
    nextBeatButton.setTooltip("The next beat (BEATS) into the selected pattern");
    echoLamp.setTooltip("Delay on / off (off: nothing is rendered)");
    nextButton.setTooltip("Chain: go on to the next pattern");
    setPill.setTooltip("The set that plays (ORIGINAL, CAPTURED or BUILD): a click plays and shows it");
    recButton.setTooltip("REC: record into ORIGINAL");

    // Every handler changes the hub only inside ctx.act; the on-screen state follows at the next
    // refresh.
    copyRangeButton.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.drums().drumCopyToRange(); }); };
    syncButton.onClick = [this] { syncClicked(); };
    clearButton.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.edit().tfClearDrums(); }); };
    soloButton.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.drums().efmToggleDrumSolo(); }); };
    kitButton.onClick = [this] {
        // The menu opens asynchronously, so the section may be gone when the choice arrives; the
        // SafePointer turns that late callback into a no-op.
        juce::Component::SafePointer<DrumSection> self(this);
        showMenu(kitMenu(), kitButton, [self](int id) {
            if (self != nullptr)
                self->kitChosen(id);
        });
    };
    beatsButton.onClick = [this] {
        juce::Component::SafePointer<DrumSection> self(this);
        showMenu(beatsMenu(), beatsButton, [self](int id) {
            if (self != nullptr)
                self->beatChosen(id);
        });
    };
    prevBeatButton.onClick = [this] { stepBeat(-1); };
    nextBeatButton.onClick = [this] { stepBeat(1); };
    resetButton.onClick = [this] { ctx.act([this](app::Tavrin& hub) { hub.drums().drumFmReset(voice); }); };
    hitButton.onClick = [this] { ctx.act([this](app::Tavrin& hub) { hub.drums().drumTrigger(voice); }); };
    playButton.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.conductor().seqPlayClick(); }); };
    recButton.onClick = [this] { recClicked(); };
    nextButton.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.selection().toggleChain(); }); };
    backButton.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.resetSequencer(); }); };
    // The pill acts on the set the pattern row last read from the hub, clamped to 0..2 so an
    // out-of-range index still picks a valid key.
    setPill.onClick = [this] {
        static const char* const keys[3] = {"orig", "cap", "build"};
        const std::string key = keys[std::clamp(row->setIndex, 0, 2)];
        // key is captured by reference, so this relies on act running the lambda before the
        // handler returns.
        ctx.act([&key](app::Tavrin& hub) { hub.sets().setLabelClick(key); });
    };
    echoLamp.onClick = [this] { lampClicked(); };

    for (int k = 0; k < 5; ++k) {
        const VoiceKnobRow& r = kVoiceKnobs[k];
        const std::string id = r.id;
        // The start value r.min is only provisional: refresh shows the selected voice's stored
        // value.
        auto knob = std::make_unique<PlainKnob>(
            r.label, r.min, r.max, r.min,
            [this, id](double v) { ctx.act([&](app::Tavrin& hub) { hub.drums().drumSetParam(voice, id, v); }); }, r.text, false);
        knob->hint = r.caption;
        knob->setCap(Cap::DrumMid);
        if (k < 4)
            addAndMakeVisible(*knob);
        else
            addChildComponent(*knob); // a voice's echo send is set on its grid lane
        voiceKnobs[static_cast<size_t>(k)] = std::move(knob);
    }

    for (int i = 0; i < 4; ++i)
        algoSelect.addItem(kAlgorithms[i], i + 1);
    setBakedCombo(algoSelect, true, false, false, 11, false);
    algoSelect.setColour(juce::ComboBox::textColourId, col::drums::algoInk);
    // The combo's id (1..4) becomes the hub's algorithm index 0..3.
    algoSelect.onPick = [this](int id) { ctx.act([this, id](app::Tavrin& hub) { hub.drums().drumFmSetAlgo(voice, id - 1); }); };
    addAndMakeVisible(algoSelect);
    addAndMakeVisible(resetButton);
    addAndMakeVisible(hitButton);

    // Two rows of eleven buttons, one by the grid lanes and one above the knobs, both calling
    // selectVoice; refresh lights the same index in each.
    for (auto* buttons : {&laneButtons, &voiceButtons})
        for (int i = 0; i < 11; ++i) {
            auto b = std::make_unique<Btn>(voiceLabel(i), Tone::Accent, 9.5f);
            setRole(*b, Role::Segment, 11);
            b->onClick = [this, i] { selectVoice(i); };
            addAndMakeVisible(*b);
            (*buttons)[static_cast<size_t>(i)] = std::move(b);
        }

    for (juce::Component* c : {static_cast<juce::Component*>(&syncButton), static_cast<juce::Component*>(&copyRangeButton),
                               static_cast<juce::Component*>(&clearButton), static_cast<juce::Component*>(&soloButton),
                               static_cast<juce::Component*>(&kitButton), static_cast<juce::Component*>(&beatsButton),
                               static_cast<juce::Component*>(&prevBeatButton), static_cast<juce::Component*>(&nextBeatButton),
                               static_cast<juce::Component*>(&playButton), static_cast<juce::Component*>(&recButton),
                               static_cast<juce::Component*>(&nextButton), static_cast<juce::Component*>(&backButton),
                               static_cast<juce::Component*>(&setPill), static_cast<juce::Component*>(row.get())})
        addAndMakeVisible(c);

    // Voice 0's factory state only gives the FM knobs a start value; refresh replaces it for the
    // selected voice.
    const mix::DrumFmState factory = mix::drumFmDefaults(0);
    for (int k = 0; k < 11; ++k) {
        const FmKnobRow& r = kFmKnobs[k];
        // kFmKnobs and DRUM_FM_KNOBS are matched by index, so reordering one without the other
        // gives a knob the wrong range.
        const synths::DrumFmKnob& range = synths::DRUM_FM_KNOBS[static_cast<size_t>(k)];
        const std::string id = r.id;
        auto knob = std::make_unique<PlainKnob>(
            r.label, range.min, range.max, fmValue(factory, k),
            [this, id](double v) { ctx.act([&](app::Tavrin& hub) { hub.drums().drumFmSetKnob(voice, id, v); }); }, r.text, r.log);
        knob->hint = juce::CharPointer_UTF8(r.caption);
        knob->setCap(Cap::DrumMid);
        addAndMakeVisible(*knob);
        fmKnobs[static_cast<size_t>(k)] = std::move(knob);
    }
    fmKnobs[10]->setVisible(false); // BLEND: the sound is always FM, so nothing blends

    for (int k = 0; k < 5; ++k) {
        auto knob = std::make_unique<KnobView>(ctx, kEchoKnobs[k].id, kEchoKnobs[k].label, nullptr);
        knob->valueHeight = 27;
        knob->setCap(30, 30, Cap::DrumDelay);
        addAndMakeVisible(*knob);
        echoKnobs[static_cast<size_t>(k)] = std::move(knob);
    }
    addAndMakeVisible(echoLamp);

    // The default seam: the menu is taken by value, shown in the light look, and its result (0
    // when dismissed) goes to chosen.
    showMenu = [](juce::PopupMenu menu, juce::Component& at, std::function<void(int)> chosen) {
        menu.setLookAndFeel(lightLook());
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&at), [chosen](int id) { chosen(id); });
    };
}

// Only the knobs with lambdas capturing this lose their callbacks; the echo knobs were built with
// a null callback.
DrumSection::~DrumSection()
{
    // A knob torn down mid-drag must not reach a section that is half gone.
    for (auto& k : voiceKnobs)
        k->onChange = nullptr;
    for (auto& k : fmKnobs)
        k->onChange = nullptr;
}

// Empty on purpose: the main view paints the background.
void DrumSection::paint(juce::Graphics&) {}

int DrumSection::heightFor(int)
{
    return kHeight;
}

// ------ Layout

int laneButtonWidth(const juce::String& text)
{
    // Example: a text 13.4 px wide rounds to 13 and gets 27; one 30.5 px wide rounds to 30 and
    // gets 44.
    const int t = roundEven(labelFont(11, true).getStringWidthFloat(text));
    return t < 14 ? 27 : t + 14;
}

// Fixed pixel layout; nothing scales with the component's size.
void DrumSection::resized()
{
    // Knob centres: the five DRUM DELAY knobs, then four voice knobs and ten FM knobs.
    static const double dx[5] = {441.25, 525.25, 609.25, 694.75, 780.25};
    // The first four entries centre the voice knobs, the next ten the FM knobs; BLEND (index 10)
    // is hidden and gets no slot.
    static const double kx[14] = {70.25,  130.75, 184.25, 241.25, 297.75, 353.75, 409.75,
                                  466.75, 523.25, 580.25, 637.25, 692.75, 747.25, 810.25};
    copyRangeButton.setBounds(735, 22, 98, 21);
    clearButton.setBounds(645, 24, 57, 19);
    soloButton.setBounds(142, 24, 43, 19);
    syncButton.setBounds(188, 24, 43, 19);
    beatsButton.setBounds(373, 23, 88, 20);
    prevBeatButton.setBounds(323, 24, 22, 19);
    nextBeatButton.setBounds(347, 24, 22, 19);
    kitButton.setBounds(472, 23, 87, 20);
    grid->setBounds(20, 52, 830, 290);
    for (int i = 0; i < 11; ++i) {
        Btn& lane = *laneButtons[static_cast<size_t>(i)];
        lane.setBounds(105, 62 + 25 * i, laneButtonWidth(lane.getButtonText()), 21);
        // Example: button 1 sits at roundEven(73.3), which is 73; button 0 at 43.
        voiceButtons[static_cast<size_t>(i)]->setBounds(roundEven(43.3 + 29.5 * i), 500, 27, 21);
    }
    algoSelect.setBounds(31, 554, 94, 18);
    hitButton.setBounds(145, 555, 46, 16);
    placePicture(resetButton, {392.5f, 1104.6f}, {0, 0});
    echoLamp.setBounds(390, 458, 21, 21);
    for (int k = 0; k < 5; ++k)
        echoKnobs[static_cast<size_t>(k)]->setBounds(roundEven(dx[k]) - 30, 471, 60, 87);
    for (int k = 0; k < 4; ++k)
        voiceKnobs[static_cast<size_t>(k)]->setBounds(roundEven(kx[k]) - 28, 603, 56, 55);
    for (int k = 0; k < 10; ++k)
        fmKnobs[static_cast<size_t>(k)]->setBounds(roundEven(kx[4 + k]) - 28, 603, 56, 55);
    playButton.setBounds(32, 368, 81, 38);
    nextButton.setBounds(128, 377, 40, 21);
    backButton.setBounds(187, 377, 44, 21);
    recButton.setBounds(249, 368, 39, 39);
    setPill.setBounds(331, 377, 52, 24);
    // patternCell assumes this box: 431 wide, 26 high.
    row->setBounds(392, 376, 431, 26);
}

// ------ Handlers

void DrumSection::selectVoice(int v)
{
    // Set locally first so knob handlers fired before the next refresh already address the new
    // voice.
    voice = v;
    ctx.act([v](app::Tavrin& hub) { hub.drums().drumSelectVoice(v); });
}

void DrumSection::lampClicked()
{
    // Only a bool leaves the read; the knob is looked up again inside act rather than keeping a
    // pointer across the two locks.
    const bool exists = ctx.read([](app::Tavrin& hub) { return hub.knobs().knob(kEchoOn) != nullptr; });
    // Without the knob there is nothing to switch; the lamp stays dark.
    if (!exists)
        return;
    // Flipped at once without notification so the lamp answers the click before the refresh reads
    // it back from the knob.
    const bool on = !echoLamp.getToggleState();
    echoLamp.setToggleState(on, juce::dontSendNotification);
    ctx.act([on](app::Tavrin& hub) {
        // A missing knob inside act is skipped, same as in the read above.
        if (app::Knob* k = hub.knobs().knob(kEchoOn))
            k->set(on ? 1 : 0, false);
    });
}

// Checks the lock and makes the REC click in one locked step, so the lock cannot change between
// them.
void DrumSection::recClicked()
{
    bool refused = false;
    ctx.act([&refused](app::Tavrin& hub) {
        refused = hub.sets().recLocked();
        if (!refused)
            hub.sets().seqRecClick();
    });
    // Shown after the lock is released: the bubble goes onto the desktop.
    if (refused)
        showRecLockedBubble(recButton);
}

void DrumSection::syncClicked()
{
    // Only the conductor changes; the SYNC LED follows followPlay at the next refresh.
    ctx.act([](app::Tavrin& hub) { hub.conductor().syncClick(); });
}

// ------ Refresh

void DrumSection::refresh(app::Tavrin& hub, bool dirty)
{
    // The hub's choice wins, but only a voice within 0..10 is adopted, since voice indexes the
    // 11-entry arrays below.
    const int sel = hub.drums().selectedVoice();
    if (sel >= 0 && sel <= 10 && sel != voice)
        voice = sel;

    grid->refresh(hub, dirty);
    syncButton.setToggleState(hub.sets().followPlay(), juce::dontSendNotification);
    setText(kitButton, "Kit: " + juce::String::fromUTF8(hub.drums().kitName().c_str()));
    soloButton.setToggleState(hub.drums().drumSolo(), juce::dontSendNotification);
    for (int i = 0; i < 11; ++i) {
        laneButtons[static_cast<size_t>(i)]->setToggleState(i == voice, juce::dontSendNotification);
        voiceButtons[static_cast<size_t>(i)]->setToggleState(i == voice, juce::dontSendNotification);
    }

    const size_t v = static_cast<size_t>(voice);
    // The Alt-double-click values depend on the voice, so they are reset only when the shown voice
    // changes, not every tick.
    if (voice != shownVoice) {
        shownVoice = voice;
        for (int k = 0; k < 5; ++k)
            voiceKnobs[static_cast<size_t>(k)]->slider.setDoubleClickReturnValue(true, kVoiceKnobs[k].doubleClick,
                                                                               juce::ModifierKeys::altModifier);
        const mix::DrumFmState factory = mix::drumFmDefaults(voice);
        for (int k = 0; k < 11; ++k)
            fmKnobs[static_cast<size_t>(k)]->slider.setDoubleClickReturnValue(true, fmValue(factory, k),
                                                                             juce::ModifierKeys::altModifier);
    }
    for (int k = 0; k < 5; ++k)
        voiceKnobs[static_cast<size_t>(k)]->show(paramValue(hub.drums().params()[v], k));
    // The hub stores the algorithm from 0; the combo ids start at 1.
    algoSelect.show(hub.drums().fm()[v].algo + 1);
    for (int k = 0; k < 11; ++k)
        fmKnobs[static_cast<size_t>(k)]->show(fmValue(hub.drums().fm()[v], k));

    for (auto& k : echoKnobs)
        k->refresh(hub);
    const app::Knob* on = hub.knobs().knob(kEchoOn);
    // The lamp is lit only when the knob exists and is above 0.5; a missing knob shows it dark.
    echoLamp.setToggleState(on != nullptr && on->value > 0.5, juce::dontSendNotification);

    // Without a playhead the button stays PLAY and off whatever playing() reports.
    if (hub.transport().hasPlayhead()) {
        const bool running = hub.transport().playing();
        playButton.setToggleState(running, juce::dontSendNotification);
        setText(playButton, running ? "STOP" : "PLAY");
    } else {
        playButton.setToggleState(false, juce::dontSendNotification);
        setText(playButton, "PLAY");
    }
    // An empty tooltip while audio output runs; the no-output text otherwise.
    setTip(playButton, audioOutputRunning(ctx.devices) ? juce::String() : juce::String(kNoAudioOutput));
    const bool recLock = hub.sets().recLocked();
    // REC dims to 45 % while locked but stays clickable, so a click can still show the bubble.
    recButton.setAlpha(recLock ? 0.45f : 1.0f);
    setTip(recButton, juce::String(recLock ? kRecLockedTip : "REC: record into ORIGINAL"));

    // Runs before the pill code below, which reads row->setIndex as the row just updated it.
    row->refresh(hub);

    // Truncates toward zero (3.9 shows 3, -2.7 shows -2); a non-finite value is printed as the
    // string conversion gives it.
    const auto whole = [](double x) {
        return std::isfinite(x) ? juce::String(static_cast<long long>(std::trunc(x))) : juce::String(x);
    };
    // Ordered so the tip reads low to high even when the loop's ends are stored reversed.
    const double lo = std::min(hub.selection().loopLo(), hub.selection().loopHi()), hi = std::max(hub.selection().loopLo(), hub.selection().loopHi());
    const juce::String tip = "Copy to Range: the drums of pattern " + whole(hub.editingSeq)
                             + " into every other pattern of the LOOP range (" + whole(lo) + "-" + whole(hi)
                             + "), whatever they held. To copy one pattern: drag it onto another in the pattern row";
    // The tip is kept in copyTip and set only when the text changes.
    if (tip != copyTip) {
        copyTip = tip;
        copyRangeButton.setTooltip(tip);
    }

    static const char* const names[3] = {"Original", "Captured", "Build"};
    const int set = std::clamp(row->setIndex, 0, 2);
    setText(setPill, names[set]);
    // pillSet starts at 0, matching the setSetPill(…, 0, …) in the constructor, so the first
    // ORIGINAL refresh skips the restyle.
    if (set != pillSet) {
        pillSet = set;
        setSetPill(setPill, set, true, 9.5, 6);
        setPill.repaint();
    }
    // The pill is always lit; the text and style show which set it is.
    setPill.setToggleState(true, juce::dontSendNotification);

    recButton.setToggleState(hub.input().recArmed(), juce::dontSendNotification);
    nextButton.setToggleState(hub.selection().nextChain(), juce::dontSendNotification);
}

// ------ Self-test accessors

DrumPatternRow& DrumSection::patternRow()
{
    return *row;
}

// Cells are 25 px squares spread evenly so cell 0 starts at x 0 and cell 15 ends at the right
// edge; with width 431, cell n starts at n × 406 / 15 (cell 15 at 406), and with height 26 the top
// is 0.5.
juce::Rectangle<float> DrumSection::patternCell(int n) const
{
    const float w = static_cast<float>(row->getWidth()), h = static_cast<float>(row->getHeight());
    return {static_cast<float>(n) * (w - 25) / 15, h / 2 - 12.5f, 25, 25};
}

} // namespace tv8::gui
