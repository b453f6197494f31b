// The VOICE & DELAY panel: its buttons and knobs with their handlers, the refresh that
// lights and dims them from the active slot, its layout and painting.
#include "gui/sections/voice/VoicePanel.h"

#include <cmath>

#include "app/base/Tavrin.h"
#include "app/slots/SlotSounds.h"
#include "app/slots/SoundPanelText.h"
#include "gui/base/Section.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/sections/voice/PanelParts.h"
#include "sounds/VoiceMapping.h"

namespace tv8::gui {

namespace {

// Wraps a std::string from the text helpers as a juce::String.
juce::String text(const std::string& s)
{
    return juce::String(s);
}

// The percent formatter shared by FEEDBACK, STEREO, MIX, SIZE and reverb MIX.
std::function<juce::String(double)> percent()
{
    return [](double x) { return text(app::pctText(x)); };
}

// refresh calls this on every tick, so the tooltip is set only when its text differs.
void setTip(juce::SettableTooltipClient& c, const juce::String& tip)
{
    if (c.getTooltip() != tip)
        c.setTooltip(tip);
}

} // namespace

// TIME's formatter reads the member synced rather than the hub, so its text follows the sync state
// seen at the last refresh.
VoicePanel::VoicePanel(Ctx& context)
    : poly("POLY", Tone::Neutral, 11), unison("UNISON", Tone::Neutral, 11), delay("DELAY", Tone::Neutral, 11),
      reverb("REVERB", Tone::Neutral, 11), sync("SYNC", Tone::Neutral, 10),
      time("TIME", 0, 1, 0.404869556,
           [this](double x) {
               // TIME means one of two things. With sync on, x is rounded to a note-value index
               // from 0 to 10; for example x = 0.46 gives 4.6 and then div 5. With sync off, x is
               // stored as the free time.
               editVoice([x](synths::SlotVoice& v, const std::string&) {
                   if (v.sync)
                       v.div = static_cast<int>(std::lround(10 * x));
                   else
                       v.time = x;
               });
           },
           [this](double x) { return text(app::delayTimeText(x, synced)); }, false),
      feedback("FEEDBACK", 0, 1, 0.3, [this](double x) { editVoice([x](auto& v, auto&) { v.feedback = x; }); },
               percent(), false),
      stereo("STEREO", 0, 1, 0.3, [this](double x) { editVoice([x](auto& v, auto&) { v.stereo = x; }); }, percent(),
             false),
      mix("MIX", 0, 1, 0.3, [this](double x) { editVoice([x](auto& v, auto&) { v.mix = x; }); }, percent(), false),
      size("SIZE", 0, 1, 0.6, [this](double x) { editReverb([x](auto& r) { r.size = x; }); }, percent(), false),
      decay("DECAY", 0, 1, 0.4, [this](double x) { editReverb([x](auto& r) { r.decay = x; }); },
            [](double x) { return text(app::decayText(x)); }, false),
      reverbMix("MIX", 0, 1, 0.25, [this](double x) { editReverb([x](auto& r) { r.mix = x; }); }, percent(), false),
      ctx(context)
{
    for (Btn* b : {&poly, &unison, &delay, &reverb})
        setRole(*b, Role::Led, 11);
    setRole(sync, Role::Led, 10);
    delay.setTooltip("DELAY: the slot's echo -- TIME, FEEDBACK, STEREO (0 mono, 100 ping-pong), MIX");
    sync.setTooltip("SYNC: the delay's TIME follows Tavrin's tempo -- TIME then picks the note value (1/16, 1/8., 1/4 ...)");
    reverb.setTooltip("REVERB: the slot's own room -- SIZE, DECAY, MIX (the slot keeps it when you load another sound)");

    // For the "ulvara" engine, POLY and UNISON exclude each other: switching one on switches the
    // other off. Switching one off leaves the other as it was.
    poly.onClick = [this] {
        editVoice([](synths::SlotVoice& v, const std::string& engine) {
            v.poly = !v.poly;
            if (v.poly && engine == "ulvara")
                v.unison = false;
        });
    };
    unison.onClick = [this] {
        editVoice([](synths::SlotVoice& v, const std::string& engine) {
            v.unison = !v.unison;
            if (v.unison && engine == "ulvara")
                v.poly = false;
        });
    };
    delay.onClick = [this] { editVoice([](auto& v, auto&) { v.delay = !v.delay; }); };
    sync.onClick = [this] { editVoice([](auto& v, auto&) { v.sync = !v.sync; }); };
    reverb.onClick = [this] { editReverb([](auto& r) { r.on = !r.on; }); };

    for (Btn* b : {&poly, &unison, &delay, &reverb, &sync})
        addAndMakeVisible(*b);
    for (PlainKnob* k : knobs()) {
        k->setCap(Cap::DrumMid);
        addAndMakeVisible(*k);
    }
}

VoicePanel::~VoicePanel() = default;

std::array<PlainKnob*, 7> VoicePanel::knobs()
{
    return {&time, &feedback, &stereo, &mix, &size, &decay, &reverbMix};
}

// Hands the slot's engine to change so that engine-specific rules, such as the ulvara exclusion,
// apply inside the same hub lock. Out-of-range slots are skipped.
void VoicePanel::editVoice(const std::function<void(synths::SlotVoice&, const std::string&)>& change)
{
    ctx.act([&](app::Tavrin& hub) {
        if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
            return;
        const auto& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
        synths::SlotVoice v = slot.voice;
        change(v, slot.sound.engine);
        hub.slotSounds().setSlotVoice(hub.activeSlot, v);
    });
}

// The same guarded copy, change and hand-back as editVoice, applied to the slot's reverb record.
void VoicePanel::editReverb(const std::function<void(synths::SlotReverb&)>& change)
{
    ctx.act([&](app::Tavrin& hub) {
        if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
            return;
        synths::SlotReverb r = hub.slots[static_cast<std::size_t>(hub.activeSlot)].reverb;
        change(r);
        hub.slotSounds().setSlotReverb(hub.activeSlot, r);
    });
}

// ------ Refresh

void VoicePanel::refresh(app::Tavrin& hub)
{
    // With no valid active slot, the panel keeps whatever it showed last.
    if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
        return;
    const auto& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    const std::string& engine = slot.sound.engine;
    const synths::SlotVoice& v = slot.voice;
    const synths::SlotReverb& r = slot.reverb;
    // Unlike the knobs, which are only dimmed, POLY and UNISON are disabled for engines without
    // them.
    const bool hasPoly = synths::engineHasPoly(engine), hasUnison = synths::engineHasUnison(engine);

    poly.setEnabled(hasPoly);
    unison.setEnabled(hasUnison);
    if (hasPoly) {
        // For ulvara, POLY shows unlit while unison is on, even when the record holds poly as
        // true.
        voicepanel::lightIf(poly, v.poly && !(engine == "ulvara" && v.unison));
        setTip(poly, "POLY: chords -- every key its own voice (off: one voice, a line)");
    } else {
        // For engines without poly, the button only shows state: it is lit for "vudid" and unlit
        // for every other engine.
        voicepanel::lightIf(poly, engine == "vudid");
        setTip(poly, "This sound always plays chords");
    }
    voicepanel::lightIf(unison, hasUnison && v.unison);
    setTip(unison, hasUnison ? "UNISON: voices stacked on each key, a fatter sound" : "This sound has no unison");
    voicepanel::lightIf(delay, v.delay);
    voicepanel::lightIf(sync, v.sync);

    // When only sync flips, TIME's value may stay the same while its text changes, so TIME is
    // repainted explicitly.
    if (synced != v.sync) {
        synced = v.sync;
        time.repaint();
    }
    // When synced, the knob shows div / 10 clamped: div 5 shows 0.5, and div 15 shows 1.0.
    time.show(v.sync ? std::clamp(v.div, 0, 10) / 10.0 : v.time);
    feedback.show(v.feedback);
    stereo.show(v.stereo);
    mix.show(v.mix);
    size.show(r.size);
    decay.show(r.decay);
    reverbMix.show(r.mix);

    bool dimmed = false;
    auto dim = [&dimmed](PlainKnob& k, bool on) { dimmed |= voicepanel::dim(k, on); };
    // The delay knobs follow the DELAY switch and the reverb knobs follow r.on. The buttons
    // themselves are never dimmed.
    for (PlainKnob* k : {&time, &feedback, &stereo, &mix})
        dim(*k, v.delay);
    for (PlainKnob* k : {&size, &decay, &reverbMix})
        dim(*k, r.on);
    voicepanel::lightIf(reverb, r.on);

    // The header is the slot name and the sound name joined by a separator. Comparing it with the
    // last header limits repaints to real changes.
    const juce::String h = text(slot.name) + juce::String(juce::CharPointer_UTF8("  \xc2\xb7  ")) + text(slot.sound.name);
    if (dimmed || h != header) {
        header = h;
        repaint();
    }
}

// ------ Layout and painting

void VoicePanel::resized()
{
    poly.setBounds(24, 40, 84, 24);
    unison.setBounds(116, 40, 84, 24);
    sync.setBounds(246, 26, 60, 20);
    delay.setBounds(242, 50, 68, 24);
    PlainKnob* delayKnobs[] = {&time, &feedback, &stereo, &mix};
    for (int i = 0; i < 4; ++i)
        delayKnobs[i]->setBounds(316 + 60 * i, 14, 56, 55);
    reverb.setBounds(578, 40, 68, 24);
    size.setBounds(652, 14, 56, 55);
    decay.setBounds(712, 14, 56, 55);
    reverbMix.setBounds(772, 14, 56, 55);
}

void VoicePanel::paint(juce::Graphics& g)
{
    const auto plate = voicepanel::paintPlate(g, getLocalBounds());
    // The rules at x 228 and 564 divide the Voice, Delay and Reverb groups.
    for (float x : {228.0f, 564.0f})
        g.drawLine(x, plate.getY() + 8, x, plate.getBottom() - 8, 1.0f);

    drawBox(g, {18, 8, 202, 14}, "Voice");
    drawBox(g, {236, 8, 200, 14}, "Delay");
    drawBox(g, {572, 8, 200, 14}, "Reverb");

    g.setColour(pal().inkSoft);
    g.setFont(labelFont(10.5f, false));
    // The header is drawn right-aligned in the Voice title row, at the box's height.
    g.drawText(header, juce::Rectangle<int>(64, 9, 152, 13), juce::Justification::centredRight, true);

    g.setFont(labelFont(9, true));
    for (PlainKnob* k : knobs()) {
        g.setColour(pal().label.withMultipliedAlpha(k->getAlpha()));
        // Each label is 60 px wide and starts 2 px left of its 56 px knob, so it is centred on it.
        // It takes the knob's alpha.
        g.drawText(k->label, juce::Rectangle<int>(k->getX() - 2, 70, 60, 11), juce::Justification::centred, true);
    }
}

} // namespace tv8::gui
