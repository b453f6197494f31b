// The top bar's controls, layout, refresh, meters and painting; the About window is in
// TopAbout.cpp.
#include "gui/sections/top/TopSection.h"

#include <cmath>

#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "gui/base/AudioOutput.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"

namespace tv8::gui {

namespace {

// The section's layout in its own coordinates.
struct PillPlace {
    // bounds is where the pill sits in the section; area is the drawn plate inside the pill.
    juce::Rectangle<int> bounds;
    juce::Rectangle<float> area;
};
// Entries 0 to 3 are the slot pills, and entry 4 is the drums pill, as resized and the constructor
// use them.
const std::array<PillPlace, 5> kPills = {{
    {{140, 54, 109, 32}, {2.5f, 2, 104, 28}},
    {{252, 54, 112, 32}, {2, 2, 108, 28}},
    {{366, 54, 111, 32}, {2, 2, 107, 28}},
    {{479, 54, 111, 32}, {2, 2, 107, 28}},
    {{593, 54, 110, 32}, {2, 2, 106, 28}}, // DRUMS
}};
const std::array<juce::Rectangle<int>, 5> kSliders = {{
    {150, 92, 95, 15}, {261, 92, 95, 15}, {375, 92, 95, 15}, {488, 92, 95, 15}, {602, 92, 95, 15}}};
// The left ends of the track lines paint draws under each volume slider, at y = 98.5.
const std::array<float, 5> kTrackX = {149.5f, 261, 375, 488, 602};
const juce::Rectangle<int> kMaster{741, 30, 82, 82};
// In the knob's own coordinates; used both for the knob's round hit test and for its cap.
const juce::Point<float> kMasterCentre{40.75f, 40};
// Picture buttons at their panel points (panel-picture pixels); the section sits at (9, 9).
const juce::Point<float> kOrigin{9, 9};
// These are panel-picture points, and kOrigin shifts them into section coordinates when the
// buttons are placed.
const juce::Point<float> kConnectAt{536, 19}, kFileAt{710, 21}, kClearAt{893, 19}, kPanicAt{1035, 19},
    kAboutAt{1177, 19};

// Appended to the pill tooltip only while that slot's chip is on.
const char* const kChipSlotTip = "  \xc2\xb7  CHIP: this slot's CHIP MODE is on (turn it off in the CHIP MODE panel)";
const char* const kChipDrumsTip = "  \xc2\xb7  CHIP: the drums' CHIP is on";

float finiteOrZero(double v)
{
    // NaN or infinite readings become 0, so one bad value cannot stick in the decaying meter
    // levels.
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

void volumeSlider(juce::Slider& s, double max, double home, const juce::String& tip)
{
    s.setSliderStyle(juce::Slider::LinearHorizontal);
    s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setThumbSlider(s, 9, 0);
    // Whole steps from 0 to max; a double-click returns to home (slots 0 to 125 with home 100,
    // drums 0 to 100 with home 70).
    s.setRange(0.0, max, 1.0);
    s.setDoubleClickReturnValue(true, home);
    s.setTooltip(tip);
}

// The bar inside a meter box, clipped to its rounded ends.
juce::Rectangle<float> meterInner(juce::Rectangle<float> box)
{
    // Inset by 3 px on each side, never below zero size, so a tiny box paints nothing rather than
    // a negative rectangle.
    return {box.getX() + 3, box.getY() + 3, std::max(0.0f, box.getWidth() - 6), std::max(0.0f, box.getHeight() - 6)};
}

float clampMeter(float v, float top)
{
    return std::isfinite(v) ? std::clamp(v, 0.0f, top) : 0.0f;
}

void paintMeter(juce::Graphics& g, juce::Rectangle<float> box, float level, juce::Colour colour, float hold, bool withHold)
{
    const auto inner = meterInner(box);
    // The saved state restores the clip on return, so the rounded clip does not leak into later
    // painting.
    juce::Graphics::ScopedSaveState save(g);
    juce::Path clip;
    clip.addRoundedRectangle(inner, inner.getHeight() / 2);
    g.reduceClipRegion(clip);
    g.setColour(colour);
    // A level above 1 (up to the 1.2 allowed) fills the whole bar; the colour tells the overload.
    g.fillRect(inner.withWidth(inner.getWidth() * std::min(1.0f, level)));
    if (withHold && hold >= 0) {
        g.setColour(pal().white.withAlpha(0.7f));
        // A 1.5 px line starting 1 px before the hold fraction; a negative hold draws no line.
        g.fillRect(inner.getX() + inner.getWidth() * std::min(1.0f, hold) - 1, inner.getY(), 1.5f, inner.getHeight());
    }
}

} // namespace

const char* const TopSection::kPillTip =
    "Click: select the slot  \xc2\xb7  green lamp: slot on / off  \xc2\xb7  drag it into your DAW: its MIDI";
const char* const TopSection::kDrumsTip =
    "DRUMS  \xc2\xb7  green lamp: the drums on / off  \xc2\xb7  the slider: their volume  \xc2\xb7  drag it into your "
    "DAW: its MIDI";

// "chords" in any case becomes "KEYS"; any other role is uppercased, e.g. "bass" gives "BASS".
juce::String pillLabel(const std::string& role)
{
    const juce::String r = juce::String::fromUTF8(role.c_str());
    return r.equalsIgnoreCase("chords") ? juce::String("KEYS") : r.toUpperCase();
}

int meterPixels(float value)
{
    // Example: 0.5 gives 37, anything at or above 1.2 gives 89, and NaN gives 0; the meters
    // repaint only when this count changes.
    return static_cast<int>(std::lround(clampMeter(value, 1.2f) * 74.0f));
}

TopSection::TopSection(Ctx& context)
    : Section(context, ""), panic("PANIC", Tone::Red, 11), about("ABOUT", Tone::Neutral, 11)
{
    for (int i = 0; i < 4; ++i) {
        SlotPill& p = pills[static_cast<size_t>(i)];
        p.setTooltip(juce::CharPointer_UTF8(kPillTip));
        p.onSelect = [this, i] { ctx.act([i](app::Tavrin& hub) { hub.selectSlot(i); }); };
        // The new state is read from the hub inside act, so the toggle flips what the hub holds
        // then, not what the pill last drew.
        p.onOff = [this, i] { ctx.act([i](app::Tavrin& hub) { hub.mix().setSlotOff(i, !hub.slots[static_cast<size_t>(i)].off); }); };
        p.onMute = [this, i] {
            ctx.act([i](app::Tavrin& hub) { hub.mix().setSlotMute(i, !hub.slots[static_cast<size_t>(i)].muted); });
        };
        p.onDrag = [this, i] {
            if (onDragMidi)
                onDragMidi(i, pills[static_cast<size_t>(i)]);
        };
        addAndMakeVisible(p);

        juce::Slider& s = volumes[static_cast<size_t>(i)].volume;
        volumeSlider(s, 125, 100, "Slot volume");
        // The slider is captured by reference; it is a member, so it lives as long as this
        // handler.
        s.onValueChange = [this, i, &s] {
            // The slider runs 0 to 125, so the hub gets 0 to 1.25; for example 100 sends 1.0.
            const double v = s.getValue() / 100;
            ctx.act([i, v](app::Tavrin& hub) { hub.mix().setSlotVol(i, v); });
        };
        addAndMakeVisible(s);
    }

    drumsPill.label = "DRUMS";
    drumsPill.setTooltip(juce::CharPointer_UTF8(kDrumsTip));
    // Only the lamp is wired: the drums pill has no onSelect, so a press on its body does nothing.
    drumsPill.onOff = [this] { ctx.act([](app::Tavrin& hub) { hub.drums().efmToggleDrumMute(); }); };
    drumsPill.onDrag = [this] {
        if (onDragMidi)
            onDragMidi(4, drumsPill);
    };
    addAndMakeVisible(drumsPill);
    volumeSlider(drumsVolume, 100, 70, "Drums volume");
    drumsVolume.onValueChange = [this] {
        // Passed in slider units, 0 to 100, with no scaling, unlike the slot volumes.
        const double v = drumsVolume.getValue();
        ctx.act([v](app::Tavrin& hub) { hub.drums().setDrumVolume(v); });
    };
    addAndMakeVisible(drumsVolume);

    master.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    master.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // A 180 px vertical drag covers the whole 0 to 100 range.
    master.setMouseDragSensitivity(180);
    master.setRange(0.0, 100.0, 1.0);
    master.setValue(100.0, juce::dontSendNotification);
    master.setDoubleClickReturnValue(true, 100.0);
    master.setTooltip("Master volume (double-click: 100%)");
    master.centre = kMasterCentre;
    setKnobCap(master, Cap::Master, kMasterCentre);
    master.onValueChange = [this] {
        // Skips the hub write while refresh is copying the hub's value in.
        if (settingMaster)
            return;
        const double v = master.getValue();
        ctx.act([v](app::Tavrin& hub) { hub.panel().setInstrumentMaster(v); });
        // The percentage text is painted by this section, not by the knob, so its area needs a
        // repaint of its own.
        repaint(masterTextArea);
    };
    addAndMakeVisible(master);

    setPicture(panic, Pic::Panic);
    panic.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.mix().tv8Panic(); }); };
    addAndMakeVisible(panic);
    setPicture(about, Pic::About);
    about.setTooltip("About Tavrin 8: the version, where to send a bug or feedback");
    about.onClick = [this] { showAbout(); };
    addAndMakeVisible(about);

    meterTicks.startHz(30);
}

TopSection::~TopSection()
{
    meterTicks.stop();
    // The About window is owned by nothing else, so it is deleted here if it is still open.
    if (aboutWindow != nullptr)
        delete aboutWindow.getComponent();
}

int TopSection::heightFor(int)
{
    return kHeight;
}

// The buttons stay owned by their creator; only pointers are kept here, and until this runs
// resized skips the null entries.
void TopSection::adoptGlobalButtons(Btn& midi, Btn& clr, Btn& fl)
{
    connectMidi = &midi;
    clear = &clr;
    file = &fl;
    setPicture(midi, Pic::ConnectMidi);
    setPicture(clr, Pic::Clear);
    setPicture(fl, Pic::FilePresets);
    for (auto* b : {&midi, &clr, &fl})
        addAndMakeVisible(b);
    resized();
}

void TopSection::resized()
{
    for (size_t i = 0; i < 5; ++i) {
        // Index 4 is the drums pill and drums slider, matching the fifth entry of kPills and
        // kSliders.
        SlotPill& p = i < 4 ? pills[i] : drumsPill;
        p.setBounds(kPills[i].bounds);
        p.area = kPills[i].area;
        (i < 4 ? volumes[i].volume : drumsVolume).setBounds(kSliders[i]);
    }
    master.setBounds(kMaster);
    const std::pair<Btn*, juce::Point<float>> buttons[] = {
        {connectMidi, kConnectAt}, {file, kFileAt}, {clear, kClearAt}, {&panic, kPanicAt}, {&about, kAboutAt}};
    for (const auto& [b, at] : buttons)
        if (b != nullptr)
            placePicture(*b, at, kOrigin);
}

// ------ Refresh

void TopSection::refresh(app::Tavrin& hub, bool)
{
    // A mute restored from the session never survives the start.
    if (!mutesCleared) {
        // The flag is set first, so clearing the mutes happens on the first refresh only and never
        // again.
        mutesCleared = true;
        for (int i = 0; i < 4; ++i)
            if (hub.slots[static_cast<size_t>(i)].muted)
                hub.mix().setSlotMute(i, false);
    }

    for (size_t i = 0; i < 4; ++i) {
        const app::TavrinSlot& slot = hub.slots[i];
        SlotPill& p = pills[i];
        const juce::String label = pillLabel(slot.name);
        const bool selected = hub.activeSlot == static_cast<int>(i);
        const bool chipOn = slot.chip.on;
        // Only repaints when something shown has changed, and rebuilds the tooltip only when the
        // chip state flips.
        if (label != p.label || p.selected != selected || p.on != !slot.off || p.muted != slot.muted || p.chip != chipOn) {
            if (p.chip != chipOn)
                p.setTooltip(juce::String(juce::CharPointer_UTF8(kPillTip)) +
                             (chipOn ? juce::String(juce::CharPointer_UTF8(kChipSlotTip)) : juce::String()));
            p.label = label;
            p.selected = selected;
            p.on = !slot.off;
            p.muted = slot.muted;
            p.chip = chipOn;
            p.repaint();
        }
        juce::Slider& s = volumes[i].volume;
        // Left alone while the user holds the slider, so refresh does not fight the drag; for
        // example 0.874 shows as 87.
        if (!s.isMouseButtonDown())
            s.setValue(std::round(slot.volume * 100), juce::dontSendNotification);
    }

    // The lamp is lit while the drums are not muted.
    const bool drumsOn = !hub.drums().drumMuted();
    if (drumsPill.on != drumsOn) {
        drumsPill.on = drumsOn;
        drumsPill.repaint();
    }
    if (drumsPill.chip != hub.drums().chip().on) {
        drumsPill.chip = hub.drums().chip().on;
        drumsPill.setTooltip(juce::String(juce::CharPointer_UTF8(kDrumsTip)) +
                             (drumsPill.chip ? juce::String(juce::CharPointer_UTF8(kChipDrumsTip)) : juce::String()));
        drumsPill.repaint();
    }
    if (!drumsVolume.isMouseButtonDown())
        drumsVolume.setValue(std::round(hub.drums().drumVolume()), juce::dontSendNotification);

    // Compared first, so an unchanged value causes no repaint of the percentage text.
    if (!master.isMouseButtonDown() && master.getValue() != hub.panel().instrumentMaster()) {
        settingMaster = true;
        master.setValue(hub.panel().instrumentMaster(), juce::dontSendNotification);
        settingMaster = false;
        repaint(masterTextArea);
    }

    const juce::String stuck = stuckTransportText(hub, ctx.devices);
    // Repaints only when the text changes; an empty text paints nothing.
    if (stuck != noOutputText) {
        noOutputText = stuck;
        repaint(noOutputArea);
    }
}

// ------ Meters

void TopSection::timerCallback()
{
    const float p = ctx.peak ? finiteOrZero(ctx.peak()) : 0.0f;
    // Rises at once and decays by 15% per tick: a jump to 1.0 followed by silence gives 0.85 on
    // the next tick.
    peakLevel = std::max(peakLevel * 0.85f, p);
    // The hold falls by 0.01 per tick but never below the level; in the same example it reads
    // 0.99.
    peakHold = std::max(peakHold - 0.01f, peakLevel);
    const float c = ctx.cpuLoad ? finiteOrZero(ctx.cpuLoad()) : 0.0f;
    cpuLevel = std::max(cpuLevel * 0.9f, c);

    const int level = meterPixels(peakLevel), hold = meterPixels(peakHold), cpu = meterPixels(cpuLevel);
    if (level != peakPx || hold != holdPx) {
        peakPx = level;
        holdPx = hold;
        // A 2 px margin around the box, rounded out to whole pixels.
        repaint(peakMeter.expanded(2).getSmallestIntegerContainer());
    }
    if (cpu != cpuPx) {
        cpuPx = cpu;
        repaint(cpuMeter.expanded(2).getSmallestIntegerContainer());
    }
}

// ------ Painting

void TopSection::paint(juce::Graphics& g)
{
    Section::paint(g);
    g.setColour(pal().stoneLine);
    for (float x : kTrackX)
        g.fillRoundedRectangle(x, 98.5f, 94.75f, 2.8f, 1.4f);

    g.setColour(col::valueInk);
    g.setFont(labelFont(12, false).italicised());
    // The master value rounded to a whole percentage, e.g. 87.4 shows as "87%".
    g.drawText(juce::String(juce::roundToInt(master.getValue())) + "%", masterTextArea.translated(1, 0).withTrimmedRight(1),
               juce::Justification::centredLeft, true);

    const float level = clampMeter(peakLevel, 1.2f);
    // Above 1.0 is red, above 0.7 yellow, and anything lower green.
    const juce::Colour peakColour = level > 1.0f ? col::red : level > 0.7f ? col::yellow : col::green;
    paintMeter(g, peakMeter, level, peakColour, clampMeter(peakHold, 1.2f), true);
    const float cpu = clampMeter(cpuLevel, 1.0f);
    const juce::Colour cpuColour = cpu > 0.85f ? col::red : cpu > 0.6f ? col::yellow : col::accent;
    // The CPU meter has no hold line; it turns red above 0.85 and yellow above 0.6.
    paintMeter(g, cpuMeter, cpu, cpuColour, 0, false);

    if (noOutputText.isNotEmpty()) {
        g.setColour(pal().accent);
        g.setFont(labelFont(11, true));
        // Up to five lines, with no horizontal squeezing.
        g.drawFittedText(noOutputText, noOutputArea, juce::Justification::centredLeft, 5, 1.0f);
    }
}

} // namespace tv8::gui
