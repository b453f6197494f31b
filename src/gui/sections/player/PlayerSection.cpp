// The player row's controls, refresh and painting.
#include "gui/sections/player/PlayerSection.h"

#include "app/base/Tavrin.h"
#include "app/preview/Preview.h"
#include "app/slots/SlotSounds.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/sections/top/TopSection.h"

namespace tv8::gui {

namespace {

// The title and sound-name boxes, in section pixels, that paint draws into.
const juce::Rectangle<int> kTitle{28, 38, 160, 11}, kSound{14, 46, 196, 30};
// Picture buttons at their panel points (panel-picture pixels); the row sits at (288, 140).
const juce::Point<float> kOrigin{288, 140};
// These points are in panel-picture pixels; resized hands each one, together with kOrigin, to
// placePicture.
const juce::Point<float> kArpAt{596.3f, 479.3f}, kMelodyAt{736.6f, 479.3f}, kChordAt{874.3f, 479.3f},
    kSimpleAt{694.8f, 610.3f}, kMusicalAt{814.5f, 610.3f}, kKeepAt{710.6f, 682.6f};

} // namespace

juce::String octaveText(int octave)
{
    // Positive octaves get a sign, so 2 reads "+2", while 0 and -1 read "0" and "-1".
    return octave > 0 ? "+" + juce::String(octave) : juce::String(octave);
}

PlayerSection::PlayerSection(Ctx& context)
    : Section(context, ""), arp("ARP", Tone::Accent, 12), melody("MELODY", Tone::Accent, 12),
      chord("CHORD", Tone::Accent, 12), simple("SIMPLE", Tone::Accent, 12), musical("MUSICAL", Tone::Accent, 12),
      octDown("-", Tone::Neutral, 10), octUp("+", Tone::Neutral, 10), keep("KEEP", Tone::Accent, 12),
      keepHint(juce::CharPointer_UTF8("save to user \xc2\xb7 names itself"), 7.5f, col::dim,
               juce::Justification::centred, false)
{
    // The section passes clicks through itself; only its children take them.
    setInterceptsMouseClicks(false, true);
    const std::pair<Btn*, Pic> pictured[] = {{&arp, Pic::Arp},         {&melody, Pic::Melody},   {&chord, Pic::Chord},
                                             {&simple, Pic::Simple},   {&musical, Pic::Musical}, {&keep, Pic::Keep}};
    for (const auto& [b, pic] : pictured)
        setPicture(*b, pic);

    // These mode strings are the same ones refresh compares with preview().playing() to light the
    // buttons.
    const std::pair<Btn*, const char*> modes[] = {{&arp, "arp"}, {&melody, "melody"}, {&chord, "chord"}};
    for (const auto& [b, mode] : modes) {
        const std::string m = mode;
        b->onClick = [this, m] { ctx.act([&m](app::Tavrin& hub) { hub.preview().previewClick(m); }); };
    }
    // The flag applies to the next start or octave change; a running preview plays on.
    simple.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.preview().setPreviewMusical(false); }); };
    musical.onClick = [this] { ctx.act([](app::Tavrin& hub) { hub.preview().setPreviewMusical(true); }); };
    octDown.setTooltip("OCT -: the preview an octave lower");
    octUp.setTooltip("OCT +: the preview an octave higher (the sound itself is not changed)");
    // The octave is read and set within one act, so the step is taken from the hub's current
    // octave.
    octDown.onClick = [this] {
        ctx.act([](app::Tavrin& hub) { hub.preview().setPreviewOctave(hub.preview().octave() - 1); });
    };
    octUp.onClick = [this] {
        ctx.act([](app::Tavrin& hub) { hub.preview().setPreviewOctave(hub.preview().octave() + 1); });
    };
    keep.setTooltip("KEEP: save what the slot plays now (with your changes) as your own preset -- it is listed as USER");
    keep.onClick = [this] { keepSound(); };
    keepHint.setFont(labelFont(7.5f, false));
    keepHint.setInterceptsMouseClicks(false, false);

    for (juce::Component* c : {static_cast<juce::Component*>(&arp), static_cast<juce::Component*>(&melody),
                               static_cast<juce::Component*>(&chord), static_cast<juce::Component*>(&simple),
                               static_cast<juce::Component*>(&musical), static_cast<juce::Component*>(&octDown),
                               static_cast<juce::Component*>(&octUp), static_cast<juce::Component*>(&keep),
                               static_cast<juce::Component*>(&keepHint)})
        addAndMakeVisible(c);
}

PlayerSection::~PlayerSection() = default;

int PlayerSection::heightFor(int)
{
    return kHeight;
}

void PlayerSection::resized()
{
    const std::pair<Btn*, juce::Point<float>> placed[] = {{&arp, kArpAt},         {&melody, kMelodyAt},
                                                          {&chord, kChordAt},     {&simple, kSimpleAt},
                                                          {&musical, kMusicalAt}, {&keep, kKeepAt}};
    for (const auto& [b, at] : placed)
        placePicture(*b, at, kOrigin);
    const auto k = keep.getBounds();
    // The hint hangs 2 px under KEEP, 30 px wider on each side.
    keepHint.setBounds(k.getX() - 30, k.getBottom() + 2, k.getWidth() + 60, 11);
    const auto s = simple.getBounds();
    // The 14 px octave buttons are centred on SIMPLE's middle and placed 50 and 18 px to its left,
    // leaving an 18 px gap for the octave text.
    const int c = s.getY() + s.getHeight() / 2 - 7;
    octDown.setBounds(s.getX() - 50, c, 14, 14);
    octUp.setBounds(s.getX() - 18, c, 14, 14);
}

void PlayerSection::keepSound()
{
    // The act's return value carries the outcome, and the text that follows replaces the hint
    // until the next KEEP.
    const app::SlotSounds::SoundImport r = ctx.act([](app::Tavrin& hub) { return hub.slotSounds().soundKeep(); });
    const juce::String text = r.ok ? "Kept as \"" + juce::String::fromUTF8(r.name.c_str()) + "\""
                                   : "Not kept: " + juce::String::fromUTF8(r.message.c_str());
    if (keepHint.getText() != text)
        keepHint.setText(text, juce::dontSendNotification);
}

void PlayerSection::refresh(app::Tavrin& hub, bool)
{
    const int a = hub.activeSlot;
    // An active slot outside 0..3 leaves everything as last shown.
    if (a < 0 || a > 3)
        return;
    const app::TavrinSlot& slot = hub.slots[static_cast<size_t>(a)];
    const juce::String title = "SLOT " + juce::String(a + 1) + "  " + pillLabel(slot.name);
    // editedMark keeps its answer until the slot's sound, voice, library entry or library version
    // changes.
    const juce::String sound = juce::String::fromUTF8(slot.sound.name.c_str()) + (editedMark.of(hub, a) ? " *" : "");
    // Repaints only when the title or the sound text changed.
    if (title != titleText || sound != soundText) {
        titleText = title;
        soundText = sound;
        repaint();
    }

    // Each mode button is lit while the preview plays that mode.
    arp.setToggleState(hub.preview().playing() == "arp", juce::dontSendNotification);
    melody.setToggleState(hub.preview().playing() == "melody", juce::dontSendNotification);
    chord.setToggleState(hub.preview().playing() == "chord", juce::dontSendNotification);
    simple.setToggleState(!hub.preview().isMusical(), juce::dontSendNotification);
    musical.setToggleState(hub.preview().isMusical(), juce::dontSendNotification);

    const int o = hub.preview().octave();
    const juce::String oct = octaveText(o);
    if (oct != octText) {
        octText = oct;
        repaint();
    }
    // The buttons stop at -2 and 3: OCT - is enabled from -1 up, so -1 steps down to -2, and OCT +
    // is enabled below 3, so 2 steps up to 3.
    octDown.setEnabled(o >= -1);
    octUp.setEnabled(o < 3);
}

void PlayerSection::paint(juce::Graphics& g)
{
    Section::paint(g);
    g.setColour(col::player::titleInk);
    g.setFont(labelFont(9, true));
    g.drawText(titleText, kTitle, juce::Justification::centredLeft, true);
    g.setColour(col::player::soundInk);
    g.setFont(labelFont(20, true));
    // One line, shrunk down to 60% to fit long sound names.
    g.drawFittedText(soundText, kSound, juce::Justification::centred, 1, 0.6f);

    // The union of both octave buttons places "OCT" above them and the octave value in the gap
    // between them.
    const auto u = octDown.getBounds().getUnion(octUp.getBounds());
    g.setColour(col::valueInk);
    g.setFont(labelFont(7.5f, true));
    g.drawText("OCT", juce::Rectangle<int>(u.getX(), u.getY() - 11, u.getWidth(), 10), juce::Justification::centred, false);
    g.setFont(labelFont(9.5f, true));
    g.drawText(octText, juce::Rectangle<int>(octDown.getRight(), u.getY(), octUp.getX() - octDown.getRight(), u.getHeight()),
               juce::Justification::centred, false);
}

} // namespace tv8::gui
