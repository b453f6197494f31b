// The global controls: the three buttons the top bar shows, the wheel sliders linked to the
// hub's performance knobs, and the Audio / MIDI dialog they open.
#include "gui/sections/top/GlobalControls.h"

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/slots/Panel.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

void wheelSlider(juce::Slider& s, double min, const char* autoId, const char* tip)
{
    s.setSliderStyle(juce::Slider::LinearHorizontal);
    s.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    s.setRange(min, 1.0);
    s.setValue(0.0, juce::dontSendNotification);
    s.getProperties().set("autoId", autoId);
    s.setTooltip(tip);
}

} // namespace

GlobalControls::GlobalControls(Ctx& context)
    : Section(context, ""), connectMidi("CONNECT MIDI", Tone::Neutral, 11), clear("CLEAR", Tone::Red, 11),
      file("FILE", Tone::Neutral, 11), midiInputs(MidiInputSeam::system(context.devices))
{
    connectMidi.setTooltip("Audio output and MIDI inputs (every MIDI input is switched on by itself when it appears)");
    connectMidi.onClick = [this] { openMidiDialog(); };
    clear.setTooltip("Clear: pick what goes back to the factory set-up (patterns, sound, drums, automation -- or everything)");
    clear.onClick = [this] {
        if (onClear)
            onClear();
    };
    file.setTooltip("The project: New, Open, Save, Save As, Open Recent, Export / Import MIDI (the work is also kept for "
                    "you between starts)");
    file.onClick = [this] {
        if (onFile)
            onFile();
    };

    wheelSlider(pitchBend, -1.0, "knobPitchBend", "Pitch bend (springs back to the centre)");
    wheelSlider(modWheel, 0.0, "knobModWheel", "Mod wheel");
    pitchBend.onValueChange = [this] {
        if (syncing)
            return;
        const double v = pitchBend.getValue();
        ctx.act([v](app::Tavrin& hub) { hub.knobs().setKnobById("knobPitchBend", v); });
    };
    // The bend springs back: the slider shows the centre at once, the hub glides there.
    pitchBend.onDragEnd = [this] {
        pitchBend.setValue(0.0, juce::dontSendNotification);
        ctx.act([](app::Tavrin& hub) { hub.panel().releaseBend(); });
    };
    modWheel.onValueChange = [this] {
        if (syncing)
            return;
        const double v = modWheel.getValue();
        ctx.act([v](app::Tavrin& hub) { hub.knobs().setKnobById("knobModWheel", v); });
    };
}

GlobalControls::~GlobalControls()
{
    if (auto* w = midiWindow.getComponent()) {
        w->removeComponentListener(&watch);
        delete w;
    }
}

void GlobalControls::paint(juce::Graphics& g)
{
    Section::paint(g);
}

int GlobalControls::heightFor(int)
{
    return 0;
}

void GlobalControls::refresh(app::Tavrin& hub, bool)
{
    syncing = true;
    const std::pair<juce::Slider*, const char*> wheels[] = {{&pitchBend, "knobPitchBend"}, {&modWheel, "knobModWheel"}};
    for (const auto& [s, id] : wheels) {
        const app::Knob* k = hub.knobs().knob(id);
        if (k != nullptr && !s->isMouseButtonDown() && s->getValue() != k->value)
            s->setValue(k->value, juce::dontSendNotification);
    }
    syncing = false;
}

void GlobalControls::openMidiDialog()
{
    // A second press (the self-test presses onClick directly) brings the open dialog forward;
    // a second dialog would take midiWindow and leave the first one unowned.
    if (auto* w = midiWindow.getComponent()) {
        w->toFront(true);
        return;
    }
    juce::DialogWindow::LaunchOptions o;
    o.dialogTitle = "Audio / MIDI";
    o.dialogBackgroundColour = pal().white;
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.content.setOwned(new MidiSetup(ctx, midiInputs));
    midiWindow = o.launchAsync();
    if (auto* w = midiWindow.getComponent()) {
        watch.onDeleted = [this] {
            connectMidi.setToggleState(false, juce::dontSendNotification);
            midiWindow = nullptr;
        };
        w->addComponentListener(&watch);
        // Sized with JUCE's own title bar before it took the native one: set the content back.
        w->setContentComponentSize(560, 520);
    }
    connectMidi.setToggleState(true, juce::dontSendNotification);
}

} // namespace tv8::gui
