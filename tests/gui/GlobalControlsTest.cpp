// The global controls on the rig: the wheel sliders and the hub's performance knobs, and the
// Audio / MIDI dialog with a fake list of MIDI inputs (this machine lists none, and a made-up
// identifier cannot be enabled in the real device manager).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

#include "GuiRig.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "gui/Display.h"
#include "gui/sections/top/GlobalControls.h"
#include "gui/shell/EngineHost.h"
#include "gui/shell/Tavrin8App.h"

using namespace tv8::gui;

namespace {

// Pumps in short steps until the condition holds, for up to 10 s: the dialog looks again at
// its 4 Hz tick, which a loaded machine can hold back past any fixed pump (seen at load 60:
// the last message still unseen after 300 ms).
bool pumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        tv8test::pump(10);
    return done();
}

double knobValue(tv8::app::Tavrin& hub, const char* id)
{
    std::lock_guard lock(hub.mutex);
    return hub.knobs().knob(id)->value;
}

// The inputs a test plugs in and switches; the dialog reads them through the seam.
struct FakeInputs {
    juce::Array<juce::MidiDeviceInfo> devices;
    std::map<juce::String, bool> enabled;
    std::vector<std::pair<juce::String, bool>> sets;
    int lists = 0;

    MidiInputSeam seam()
    {
        return {[this] {
                    ++lists;
                    return devices;
                },
                [this](const juce::String& id) { return enabled[id]; },
                [this](const juce::String& id, bool on) {
                    sets.push_back({id, on});
                    enabled[id] = on;
                }};
    }
    void plug(const juce::String& name, const juce::String& id, bool on)
    {
        devices.add({name, id});
        enabled[id] = on;
    }
};

struct DialogRig {
    tv8test::GuiRig rig;
    FakeInputs fake;
    std::unique_ptr<GlobalControls> globals = std::make_unique<GlobalControls>(rig.ctx);

    MidiSetup* open()
    {
        globals->midiInputs = fake.seam();
        globals->connectMidi.triggerClick();
        tv8test::pump(20);
        auto* w = globals->midiWindow.getComponent();
        return w == nullptr ? nullptr : dynamic_cast<MidiSetup*>(w->getContentComponent());
    }
};

std::vector<juce::Button*> buttonsIn(juce::Component& root)
{
    std::vector<juce::Button*> out;
    for (auto* c : root.getChildren()) {
        if (auto* b = dynamic_cast<juce::Button*>(c))
            out.push_back(b);
        const auto inner = buttonsIn(*c);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

} // namespace

// ------ Wheel sliders

TEST(GlobalControls, WheelSlidersDriveAndFollowThePerformanceKnobs)
{
    tv8test::GuiRig rig;
    GlobalControls g(rig.ctx);
    EXPECT_EQ(g.pitchBend.getProperties()["autoId"].toString(), "knobPitchBend");
    EXPECT_EQ(g.modWheel.getProperties()["autoId"].toString(), "knobModWheel");
    EXPECT_EQ(g.heightFor(900), 0);

    g.modWheel.setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(knobValue(rig.hub(), "knobModWheel"), 0.25);
    EXPECT_TRUE(rig.takeDirty());
    g.pitchBend.setValue(-0.5, juce::sendNotificationSync);
    EXPECT_EQ(knobValue(rig.hub(), "knobPitchBend"), -0.5);

    // Releasing the bend: the slider is at 0 at once and the hub's bend is released.
    g.pitchBend.onDragEnd();
    EXPECT_EQ(g.pitchBend.getValue(), 0.0);
    EXPECT_EQ(knobValue(rig.hub(), "knobPitchBend"), 0.0);

    // Values set elsewhere show after the next refresh, without writing the hub back.
    {
        std::lock_guard lock(rig.hub().mutex);
        rig.hub().knobs().setKnobById("knobModWheel", 0.5);
        rig.hub().knobs().setKnobById("knobPitchBend", 0.75);
        rig.takeDirty();
        int touches = 0;
        g.modWheel.onDragStart = [&] { ++touches; };
        g.refresh(rig.hub(), false);
        EXPECT_FALSE(rig.takeDirty());
        EXPECT_EQ(touches, 0);
    }
    EXPECT_EQ(g.modWheel.getValue(), 0.5);
    EXPECT_EQ(g.pitchBend.getValue(), 0.75);
    EXPECT_FALSE(g.syncing);
}

TEST(GlobalControls, ClearAndFileCallTheirHooksAndEmptyHooksDoNothing)
{
    tv8test::GuiRig rig;
    GlobalControls g(rig.ctx);
    g.clear.triggerClick();
    g.file.triggerClick();
    tv8test::pump(5);
    int clears = 0, files = 0;
    g.onClear = [&] { ++clears; };
    g.onFile = [&] { ++files; };
    g.clear.triggerClick();
    g.file.triggerClick();
    g.file.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(files, 2);
    EXPECT_EQ(g.connectMidi.getName(), "CONNECT MIDI");
    EXPECT_TRUE(g.clear.getTooltip().startsWith("Clear: pick what goes back"));
}

// ------ Audio / MIDI dialog

TEST(GlobalControls, TheDialogWithNoInputExplainsWhereToConnect)
{
    TV8_NEEDS_DISPLAY("the dialog is a window");
    DialogRig r;
    MidiSetup* d = r.open();
    ASSERT_NE(d, nullptr);
    auto* w = r.globals->midiWindow.getComponent();
    EXPECT_EQ(w->getName(), "Audio / MIDI");
    EXPECT_EQ(d->getWidth(), 560);
    EXPECT_EQ(d->getHeight(), 520);
    EXPECT_TRUE(r.globals->connectMidi.getToggleState());
    EXPECT_EQ(d->inputs.size(), 0);
    EXPECT_TRUE(d->status.isVisible());
    EXPECT_EQ(d->status.getText(),
              "The system reports no MIDI input.\n"
              "USB: check the cable / the keyboard's power, then wait a second.\n"
              "Bluetooth: connect the keyboard first in the system's Bluetooth settings\n"
              "(it then shows up as an ALSA MIDI port, with or without a JACK server);\n"
              "Tavrin picks it up by itself once it is connected.");
    EXPECT_EQ(d->title.getText(), "MIDI INPUTS");
    EXPECT_EQ(d->selector.getParentComponent(), d);
    int rescans = 0;
    for (auto* b : buttonsIn(*d)) {
        EXPECT_FALSE(b->getButtonText().containsIgnoreCase("Bluetooth")) << b->getButtonText();
        rescans += b->getButtonText() == "RESCAN";
    }
    EXPECT_EQ(rescans, 1);

    // Escape closes it and CONNECT MIDI goes dark.
    EXPECT_TRUE(static_cast<juce::Component*>(w)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    tv8test::pump(50);
    EXPECT_EQ(r.globals->midiWindow.getComponent(), nullptr);
    EXPECT_FALSE(r.globals->connectMidi.getToggleState());
}

TEST(GlobalControls, InputTogglesFollowTheListAndTheManager)
{
    TV8_NEEDS_DISPLAY("the dialog is a window");
    DialogRig r;
    r.fake.plug("Keys A", "id-a", true);
    r.fake.plug("Keys B", "id-b", false);
    MidiSetup* d = r.open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->inputs.size(), 2);
    EXPECT_EQ(d->inputs[0]->getButtonText(), "Keys A");
    EXPECT_TRUE(d->inputs[0]->getToggleState());
    EXPECT_FALSE(d->inputs[1]->getToggleState());
    EXPECT_FALSE(d->status.isVisible());
    EXPECT_EQ(d->inputs[1]->getBounds(), juce::Rectangle<int>(10, 242 + 24, 540, 24));

    d->inputs[0]->triggerClick();
    tv8test::pump(5);
    const std::vector<std::pair<juce::String, bool>> sets = {{"id-a", false}};
    EXPECT_EQ(r.fake.sets, sets);

    // An unchanged list rebuilds nothing; RESCAN rebuilds anyway.
    const int built = d->rebuilds;
    tv8test::pump(300);
    EXPECT_EQ(d->rebuilds, built);
    d->rescan.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(d->rebuilds, built + 1);

    // A third input shows at the next tick; one enabled elsewhere lights in the same tick.
    r.fake.plug("Keys C", "id-c", true);
    r.fake.enabled["id-b"] = true;
    pumpUntil([&] { return d->inputs.size() == 3; });
    ASSERT_EQ(d->inputs.size(), 3);
    EXPECT_TRUE(d->inputs[1]->getToggleState());
    EXPECT_TRUE(d->inputs[2]->getToggleState());
    EXPECT_FALSE(d->status.isVisible());
    r.fake.enabled["id-c"] = false;
    pumpUntil([&] { return !d->inputs[2]->getToggleState(); });
    EXPECT_FALSE(d->inputs[2]->getToggleState());
}

TEST(GlobalControls, TheLastMessageComesFromTheDeviceHost)
{
    TV8_NEEDS_DISPLAY("the dialog is a window");
    DialogRig r;
    EngineHost host;
    r.rig.ctx.midiActivity = [&host] { return midiActivityText(host.lastMidi.load(), host.midiCount.load()); };
    MidiSetup* d = r.open();
    ASSERT_NE(d, nullptr);
    tv8test::pump(300);
    EXPECT_EQ(d->lastMessage.getText(), "last message: nothing received yet");
    const auto note = juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100));
    host.handleIncomingMidiMessage(nullptr, note);
    pumpUntil([&] { return d->lastMessage.getText().startsWith("last message: " + note.getDescription()); });
    EXPECT_TRUE(d->lastMessage.getText().startsWith("last message: " + note.getDescription())) << d->lastMessage.getText();
}

TEST(GlobalControls, OneDialogAtATimeAndTheOwnerDeletesAnOpenOne)
{
    TV8_NEEDS_DISPLAY("the dialog is a window");
    DialogRig r;
    ASSERT_NE(r.open(), nullptr);
    juce::Component::SafePointer<juce::DialogWindow> first = r.globals->midiWindow;
    r.globals->connectMidi.onClick(); // as the self-test presses it
    tv8test::pump(20);
    EXPECT_EQ(r.globals->midiWindow.getComponent(), first.getComponent());
    int dialogs = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        dialogs += juce::Desktop::getInstance().getComponent(i)->getName() == "Audio / MIDI";
    EXPECT_EQ(dialogs, 1);

    // Code deleting the window un-lights the button as closing does.
    delete first.getComponent();
    EXPECT_FALSE(r.globals->connectMidi.getToggleState());
    EXPECT_EQ(r.globals->midiWindow.getComponent(), nullptr);

    ASSERT_NE(r.open(), nullptr);
    juce::Component::SafePointer<juce::DialogWindow> second = r.globals->midiWindow;
    r.globals.reset();
    EXPECT_EQ(second.getComponent(), nullptr);
    tv8test::pump(20);
}
