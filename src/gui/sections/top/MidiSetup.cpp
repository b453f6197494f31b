// The Audio / MIDI dialog's content: the output selector, the MIDI input toggles rebuilt only
// when the list of inputs changes, and the last message received.
#include "gui/sections/top/MidiSetup.h"

#include "gui/look/Fonts.h"
#include "gui/look/TavrinLight.h"

namespace tv8::gui {

// The list is queried again on every call, and the two other functions capture the device manager
// by reference, so it has to outlive this seam and any MidiSetup holding a copy of it.
MidiInputSeam MidiInputSeam::system(juce::AudioDeviceManager& devices)
{
    return {[] { return juce::MidiInput::getAvailableDevices(); },
            [&devices](const juce::String& id) { return devices.isMidiInputDeviceEnabled(id); },
            [&devices](const juce::String& id, bool on) { devices.setMidiInputDeviceEnabled(id, on); }};
}

// The wording is chosen at compile time: the JUCE_MAC build names the macOS setup path, and every
// other build points to the system's Bluetooth settings.
juce::String noMidiInputText()
{
#if JUCE_MAC
    return "The system reports no MIDI input.\n"
           "USB: check the cable / the keyboard's power, then wait a second.\n"
           "Bluetooth: connect the keyboard first in macOS Audio MIDI Setup\n"
           "(Window > Show MIDI Studio > the Bluetooth button > Connect);\n"
           "Tavrin picks it up by itself once it is connected.";
#else
    return "The system reports no MIDI input.\n"
           "USB: check the cable / the keyboard's power, then wait a second.\n"
           "Bluetooth: connect the keyboard first in the system's Bluetooth settings\n"
           "(it then shows up as an ALSA MIDI port, with or without a JACK server);\n"
           "Tavrin picks it up by itself once it is connected.";
#endif
}

// The selector is asked for no audio inputs, exactly two output channels shown as a stereo pair,
// and neither MIDI list; the MIDI inputs are shown by the toggles that rebuild makes.
MidiSetup::MidiSetup(Ctx& context, MidiInputSeam seam)
    : ctx(context), inputSeam(std::move(seam)),
      selector(context.devices, 0, 0, 2, 2, false, false, true, false)
{
    // Cleared again in the destructor, so the component never keeps pointing at this look once it
    // goes.
    setLookAndFeel(lightLook());
    title.setText("MIDI INPUTS", juce::dontSendNotification);
    title.setFont(labelFont(12, true));
    title.setColour(juce::Label::textColourId, TavrinLight::blue);
    for (juce::Label* l : {&status, &lastMessage}) {
        l->setFont(monoFont(11, false));
        l->setColour(juce::Label::textColourId, TavrinLight::blue.withAlpha(0.8f));
    }
    status.setJustificationType(juce::Justification::topLeft);
    // Shown only while the input list is empty; rebuild switches its visibility.
    status.setText(noMidiInputText(), juce::dontSendNotification);
    lastMessage.setText("last message: nothing received yet", juce::dontSendNotification);
    // Forcing rebuilds the toggles even when the identifiers are unchanged, so names and states
    // are read afresh.
    rescan.onClick = [this] { rebuild(true); };
    for (juce::Component* c : {static_cast<juce::Component*>(&selector), static_cast<juce::Component*>(&title),
                               static_cast<juce::Component*>(&status), static_cast<juce::Component*>(&lastMessage),
                               static_cast<juce::Component*>(&rescan)})
        addAndMakeVisible(c);
    // The size is set before the first rebuild, so the resized call inside it lays the toggles out
    // in the final bounds.
    setSize(560, 520);
    rebuild(true);
    startTimerHz(4);
}

MidiSetup::~MidiSetup()
{
    stopTimer();
    setLookAndFeel(nullptr);
}

void MidiSetup::rebuild(bool force)
{
    // A seam without a list function counts as no inputs, so the status text is shown.
    const juce::Array<juce::MidiDeviceInfo> devices = inputSeam.list ? inputSeam.list() : juce::Array<juce::MidiDeviceInfo>();
    juce::StringArray ids;
    for (const auto& d : devices)
        ids.add(d.identifier);
    // Only identifiers are compared: a device that keeps its identifier but changes its name keeps
    // its old toggle until a forced rebuild.
    if (!force && ids == inputIds)
        return;

    ++rebuilds;
    inputIds = ids;
    // Clearing the owned array deletes the old toggles, which also takes them out of this
    // component.
    inputs.clear();
    for (const auto& d : devices) {
        auto* t = inputs.add(new juce::ToggleButton(d.name));
        t->setColour(juce::ToggleButton::textColourId, TavrinLight::blue);
        t->setToggleState(inputSeam.isEnabled && inputSeam.isEnabled(d.identifier), juce::dontSendNotification);
        // The identifier is copied into the handler, and the raw button pointer stays valid
        // because the button owns the handler and lives until the next rebuild.
        const juce::String id = d.identifier;
        t->onClick = [this, t, id] {
            if (inputSeam.setEnabled)
                inputSeam.setEnabled(id, t->getToggleState());
        };
        addAndMakeVisible(t);
    }
    // The status label and the toggles share one area; only one of them is visible at a time.
    status.setVisible(inputs.isEmpty());
    resized();
}

void MidiSetup::timerCallback()
{
    // Called at 4 Hz, so a plugged-in or removed input shows up within about a quarter of a
    // second.
    rebuild(false);
    const juce::String activity = ctx.midiActivity ? ctx.midiActivity() : juce::String();
    lastMessage.setText("last message: " + (activity.isEmpty() ? juce::String("nothing received yet") : activity),
                        juce::dontSendNotification);
    // Re-reads every toggle's state each tick so that changes made elsewhere show; the indexes
    // line up because rebuild adds toggles in the same order as inputIds.
    for (int i = 0; i < inputs.size() && i < inputIds.size(); ++i)
        inputs[i]->setToggleState(inputSeam.isEnabled && inputSeam.isEnabled(inputIds[i]), juce::dontSendNotification);
}

void MidiSetup::resized()
{
    // Example at 560 x 520: a 540 x 500 area, 200 for the selector, 8 gap, a 24 row, 22 for the
    // last message and 6 gap leave 240 px, room for ten 24 px toggle rows.
    auto area = getLocalBounds().reduced(10);
    selector.setBounds(area.removeFromTop(200));
    area.removeFromTop(8);
    auto row = area.removeFromTop(24);
    rescan.setBounds(row.removeFromRight(90));
    title.setBounds(row);
    lastMessage.setBounds(area.removeFromBottom(22));
    area.removeFromBottom(6);
    status.setBounds(area);
    for (auto* t : inputs)
        t->setBounds(area.removeFromTop(24));
}

} // namespace tv8::gui
