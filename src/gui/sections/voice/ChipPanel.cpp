// The CHIP MODE panel: the slot's CHIP, wave, arp and chip knobs, the kit's CHIP DRUMS
// with ERA, BITS and RATE, the refresh that lights and dims them, layout and painting.
#include "gui/sections/voice/ChipPanel.h"

#include <algorithm>

#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/slots/SlotSounds.h"
#include "app/slots/SoundPanelText.h"
#include "gui/base/Section.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/sections/voice/PanelParts.h"

namespace tv8::gui {

namespace {

// One tooltip shared by the three arp directions UP, DOWN and UP/DN; OFF gets its own text in
// arpTips.
const char* const kArpTip = "ARP: a chord played as one fast line of its notes (SPEED)";

using Text = std::function<juce::String(double)>;
// Turns a plain text function into the juce::String formatter the knobs take, for example
// app::hzText for SPEED. The function pointer is captured by value, so the formatter outlives this
// call.
Text of(std::string (*f)(double))
{
    return [f](double x) { return juce::String(f(x)); };
}

} // namespace

// Every knob callback captures this and names only the one field it changes; the copy, the change
// and the hand-back happen in editChip or editDrums. ctx is initialised last, but no callback can
// run before the constructor returns.
ChipPanel::ChipPanel(Ctx& context)
    : chip("CHIP", Tone::Neutral, 11),
      waves{Btn("12.5", Tone::Neutral, 10), Btn("25", Tone::Neutral, 10), Btn("50", Tone::Neutral, 10),
            Btn("TRI", Tone::Neutral, 10), Btn("NOISE", Tone::Neutral, 10)},
      arps{Btn("OFF", Tone::Neutral, 10), Btn("UP", Tone::Neutral, 10), Btn("DOWN", Tone::Neutral, 10),
           Btn("UP/DN", Tone::Neutral, 10)},
      speed("SPEED", 0, 1, 0.6, [this](double x) { editChip([x](auto& c) { c.speed = x; }); }, of(app::hzText), false),
      vibrato("VIBRATO", 0, 1, 0, [this](double x) { editChip([x](auto& c) { c.vibrato = x; }); }, of(app::pctText),
              false),
      bits("BITS", 0, 1, 0.33, [this](double x) { editChip([x](auto& c) { c.bits = x; }); }, of(app::bitText), false),
      rate("RATE", 0, 1, 0.3, [this](double x) { editChip([x](auto& c) { c.rate = x; }); }, of(app::sampleRateText),
           false),
      steps("STEPS", 0, 1, 0.6, [this](double x) { editChip([x](auto& c) { c.steps = x; }); }, of(app::pctText), false),
      width("WIDTH", 0, 1, 0.6, [this](double x) { editChip([x](auto& c) { c.width = x; }); }, of(app::pctText), false),
      era("ERA", 0, 1, 0.5, [this](double x) { editChip([x](auto& c) { c.setEra(x); }); }, of(app::eraText), false),
      drums("CHIP DRUMS", Tone::Neutral, 11),
      drumEra("ERA", 0, 1, 0.5,
              [this](double x) {
                  // The kit's ERA writes era and also derives BITS and RATE from it, so turning
                  // ERA moves those two knobs on the next refresh. A later BITS or RATE turn
                  // overrides only its own field.
                  editDrums([x](mix::DrumChipState& d) {
                      // A value that is not a number leaves the copy unchanged, and that copy is
                      // handed back as it was.
                      if (!std::isfinite(x))
                          return;
                      // The clamp keeps the derived values in range. e = 0 gives bits 0.667 and
                      // rate 0.55, e = 0.5 gives 0.3335 and 0.275, and e = 1 gives 0 for both.
                      const double e = std::clamp(x, 0.0, 1.0);
                      d.era = e;
                      d.bits = 0.667 * (1 - e);
                      d.rate = 0.55 * (1 - e);
                  });
              },
              of(app::eraText), false),
      drumBits("BITS", 0, 1, 0.33, [this](double x) { editDrums([x](auto& d) { d.bits = x; }); }, of(app::bitText),
               false),
      drumRate("RATE", 0, 1, 0.3, [this](double x) { editDrums([x](auto& d) { d.rate = x; }); },
               of(app::sampleRateText), false),
      ctx(context)
{
    chip.setTooltip("CHIP: the slot's sound as a chip -- a plain wave, the filter open (experimental; the slot keeps it, "
                    "presets do not)");
    drums.setTooltip("CHIP DRUMS: the whole kit as a game chip's drums -- a swept triangle, pulse, noise (each voice's "
                     "TUNE / TONE / DECAY / LEVEL still work)");
    // The tips line up by index with waves. Each button's index is also the value it stores in
    // c.wave.
    const char* waveTips[] = {"A thin pulse (12.5%)", "A pulse (25%) -- the classic lead", "A square (50%)",
                              "A soft triangle-like wave -- for bass", "Noise -- for hats and snares"};
    // Index 0 is OFF; refresh uses arp != 0 to decide whether SPEED is lit.
    const char* arpTips[] = {"No arp: chords play as chords", kArpTip, kArpTip, kArpTip};
    setRole(chip, Role::Led, 11);
    setRole(drums, Role::Led, 11);
    // Button i stores i as c.wave, and refresh lights the button whose index equals c.wave, so the
    // order in the constructor list is the value mapping.
    for (int i = 0; i < 5; ++i) {
        Btn& b = waves[static_cast<std::size_t>(i)];
        setRole(b, Role::Segment, 10);
        b.setTooltip(waveTips[i]);
        b.onClick = [this, i] { editChip([i](auto& c) { c.wave = i; }); };
    }
    for (int i = 0; i < 4; ++i) {
        Btn& b = arps[static_cast<std::size_t>(i)];
        setRole(b, Role::Segment, 10);
        b.setTooltip(arpTips[i]);
        b.onClick = [this, i] { editChip([i](auto& c) { c.arp = i; }); };
    }
    // The toggles flip the value in the hub's copy of the record, not the button's own toggle
    // state, so a click always inverts what the hub holds.
    chip.onClick = [this] { editChip([](auto& c) { c.on = !c.on; }); };
    drums.onClick = [this] { editDrums([](auto& d) { d.on = !d.on; }); };

    addAndMakeVisible(chip);
    for (auto& b : waves)
        addAndMakeVisible(b);
    for (auto& b : arps)
        addAndMakeVisible(b);
    // slotKnobs and kitKnobs also drive the label painting, so a knob added to either list gets a
    // drawn label as well.
    for (PlainKnob* k : slotKnobs()) {
        k->setCap(Cap::DrumMid);
        addAndMakeVisible(*k);
    }
    addAndMakeVisible(drums);
    for (PlainKnob* k : kitKnobs()) {
        k->setCap(Cap::DrumMid);
        addAndMakeVisible(*k);
    }
}

ChipPanel::~ChipPanel() = default;

std::array<PlainKnob*, 7> ChipPanel::slotKnobs()
{
    return {&speed, &vibrato, &bits, &rate, &steps, &width, &era};
}

std::array<PlainKnob*, 3> ChipPanel::kitKnobs()
{
    return {&drumEra, &drumBits, &drumRate};
}

// Returns early when activeSlot is out of range; the cast to unsigned makes a negative slot fail
// the same test. Otherwise it copies the slot's chip, applies change and hands the whole record to
// setSlotChip.
void ChipPanel::editChip(const std::function<void(synths::SlotChip&)>& change)
{
    ctx.act([&](app::Tavrin& hub) {
        if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
            return;
        synths::SlotChip c = hub.slots[static_cast<std::size_t>(hub.activeSlot)].chip;
        change(c);
        hub.slotSounds().setSlotChip(hub.activeSlot, c);
    });
}

// The kit has a single chip record, so there is no slot check here.
void ChipPanel::editDrums(const std::function<void(mix::DrumChipState&)>& change)
{
    ctx.act([&](app::Tavrin& hub) {
        mix::DrumChipState d = hub.drums().chip();
        change(d);
        hub.drums().setDrumChip(d);
    });
}

// ------ Refresh

void ChipPanel::refresh(app::Tavrin& hub)
{
    // With no valid active slot, nothing is updated, and that includes the kit half below.
    if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
        return;
    const synths::SlotChip& c = hub.slots[static_cast<std::size_t>(hub.activeSlot)].chip;
    voicepanel::lightIf(chip, c.on);
    // The wave and arp rows fade through setAlpha directly on every refresh. The knobs go through
    // voicepanel::dim, which reports whether anything changed.
    const float rowAlpha = c.on ? 1.0f : 0.5f;
    for (int i = 0; i < 5; ++i) {
        voicepanel::lightIf(waves[static_cast<std::size_t>(i)], c.wave == i);
        waves[static_cast<std::size_t>(i)].setAlpha(rowAlpha);
    }
    for (int i = 0; i < 4; ++i) {
        voicepanel::lightIf(arps[static_cast<std::size_t>(i)], c.arp == i);
        arps[static_cast<std::size_t>(i)].setAlpha(rowAlpha);
    }
    era.show(c.era);
    speed.show(c.speed);
    vibrato.show(c.vibrato);
    bits.show(c.bits);
    rate.show(c.rate);
    steps.show(c.steps);
    width.show(c.width);

    // The labels are painted with each knob's alpha, so the panel repaints only when some knob's
    // alpha actually changed.
    bool dimmed = false;
    auto dim = [&dimmed](PlainKnob& k, bool on) { dimmed |= voicepanel::dim(k, on); };
    for (PlainKnob* k : {&era, &vibrato, &bits, &rate, &steps, &width})
        dim(*k, c.on);
    // SPEED is full only while the chip is on and an arp direction is chosen. With the chip on and
    // arp OFF (0), it stays at half alpha.
    dim(speed, c.on && c.arp != 0);

    const mix::DrumChipState& d = hub.drums().chip();
    voicepanel::lightIf(drums, d.on);
    drumEra.show(d.era);
    drumBits.show(d.bits);
    drumRate.show(d.rate);
    for (PlainKnob* k : kitKnobs())
        dim(*k, d.on);
    if (dimmed)
        repaint();
}

// ------ Layout and painting

void ChipPanel::resized()
{
    // Fixed coordinates for the 877 x 170 panel. The slot half sits above the divider at y 84 and
    // the kit half below it.
    chip.setBounds(24, 36, 64, 28);
    for (int i = 0; i < 5; ++i)
        waves[static_cast<std::size_t>(i)].setBounds(136 + 48 * i, 30, 46, 20);
    for (int i = 0; i < 4; ++i)
        arps[static_cast<std::size_t>(i)].setBounds(136 + 48 * i, 56, 46, 20);
    era.setBounds(400, 14, 56, 55);
    PlainKnob* row[] = {&speed, &vibrato, &bits, &rate, &steps, &width};
    // The six knobs sit at 466 + 66i, that is 466 up to 796. ERA sits left of them at 400, just
    // right of the divider at 382.
    for (int i = 0; i < 6; ++i)
        row[i]->setBounds(466 + 66 * i, 14, 56, 55);
    // The kit's knobs reuse the slot row's first three columns, moved down to y 96.
    drums.setBounds(24, 112, 100, 28);
    drumEra.setBounds(400, 96, 56, 55);
    drumBits.setBounds(466, 96, 56, 55);
    drumRate.setBounds(532, 96, 56, 55);
}

void ChipPanel::paint(juce::Graphics& g)
{
    const auto plate = voicepanel::paintPlate(g, getLocalBounds());
    // The vertical rule separates the buttons from the knobs, and the horizontal rule separates
    // the slot half from the kit half. Both use the rule colour that paintPlate leaves set.
    g.drawLine(382.0f, plate.getY() + 8, 382.0f, plate.getBottom() - 8, 1.0f);
    g.drawLine(plate.getX() + 8, 84.0f, plate.getRight() - 8, 84.0f, 1.0f);

    drawBox(g, {18, 8, 360, 14}, "Chip  (experimental)");
    drawBox(g, {392, 8, 200, 14}, "Sound");
    drawBox(g, {18, 90, 360, 14}, "Drums  (the whole kit)");
    drawBox(g, {392, 90, 200, 14}, "Crush");

    g.setFont(labelFont(9, true));
    g.setColour(pal().inkSoft);
    g.drawText("WAVE", juce::Rectangle<int>(98, 32, 36, 16), juce::Justification::centredLeft, true);
    g.drawText("ARP", juce::Rectangle<int>(98, 58, 36, 16), juce::Justification::centredLeft, true);
    // Labels sit at y 70, just under the knobs (14 + 55). They are 76 px wide, centred on a 56 px
    // knob by starting 10 px to its left, and take the knob's alpha so a dimmed knob's label dims
    // too.
    for (PlainKnob* k : slotKnobs()) {
        g.setColour(pal().label.withMultipliedAlpha(k->getAlpha()));
        g.drawText(k->label, juce::Rectangle<int>(k->getX() - 10, 70, 76, 11), juce::Justification::centred, true);
    }
    // The kit labels go at y 152, under knobs that end at 96 + 55.
    for (PlainKnob* k : kitKnobs()) {
        g.setColour(pal().label.withMultipliedAlpha(k->getAlpha()));
        g.drawText(k->label, juce::Rectangle<int>(k->getX() - 10, 152, 76, 11), juce::Justification::centred, true);
    }
}

} // namespace tv8::gui
