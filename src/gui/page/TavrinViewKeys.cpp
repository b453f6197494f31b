// The computer and on-screen keyboards of the main view: the shared octave, the two rows of
// note keys, the program's shortcuts and the on-screen keys. Message thread; every hub call
// holds the hub lock and raises the dirty flag afterwards.
#include "app/core/Conductor.h"
#include "app/input/Input.h"
#include "gui/page/TavrinView.h"

namespace tv8::gui {

namespace {

// Characters of the two rows and the note each plays at octave 0.
struct KeyNote {
    char key;
    int note;
};
constexpr KeyNote kKeyMap[] = {
    {'z', 24}, {'s', 25}, {'x', 26}, {'d', 27}, {'c', 28}, {'v', 29}, {'g', 30}, {'b', 31}, {'h', 32},
    {'n', 33}, {'j', 34}, {'m', 35}, {',', 36}, {'l', 37}, {'.', 38}, {';', 39}, {'/', 40},
    {'q', 36}, {'2', 37}, {'w', 38}, {'3', 39}, {'e', 40}, {'r', 41}, {'5', 42}, {'t', 43}, {'6', 44},
    {'y', 45}, {'7', 46}, {'u', 47}, {'i', 48},
};

int baseNoteOf(juce::juce_wchar c)
{
    for (const auto& k : kKeyMap)
        if (static_cast<juce::juce_wchar>(k.key) == c)
            return k.note;
    return -1;
}

} // namespace

void TavrinView::setKbOctave(int octave)
{
    kbOctave = std::clamp(octave, -1, 3);
    const int low = 24 + 12 * kbOctave;
    keyboard.setAvailableRange(low, low + 36);
    keyboard.setLowestVisibleKey(low);
    octDown.setEnabled(kbOctave > -1);
    octUp.setEnabled(kbOctave < 3);
    ctx.runtime.store().setItem(kOctaveKey, std::to_string(kbOctave));
    pageComponent.repaint(panelArea());
}

juce::String TavrinView::kbRangeText() const
{
    return "C" + juce::String(kbOctave + 1) + juce::String(juce::CharPointer_UTF8("\xe2\x80\x93")) + "C"
           + juce::String(kbOctave + 4);
}

bool TavrinView::keyPressed(const juce::KeyPress& key)
{
    ctx.hooks.touch(); // the next tick looks at what the key did
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && armed) {
        leaveArmMode();
        return true;
    }
    if (mods.isCommandDown() && !mods.isAltDown()) {
        const auto code = juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key.getKeyCode()));
        if (code == 'n' && !mods.isShiftDown()) {
            files->newProject();
            return true;
        }
        if (code == 'o' && !mods.isShiftDown()) {
            files->openDialog();
            return true;
        }
        if (code == 's') {
            if (mods.isShiftDown())
                files->saveAs();
            else
                files->save();
            return true;
        }
    }
    if (mods.isCtrlDown() || mods.isCommandDown())
        return false;
    // Typing a name into a dialog never plays notes.
    if (dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey) {
        ctx.act([](app::Tavrin& hub) { hub.conductor().seqPlayClick(); });
        return true;
    }
    const int base = baseNoteOf(juce::CharacterFunctions::toLowerCase(key.getTextCharacter()));
    if (base < 0)
        return false;
    if (heldKeys.count(key.getKeyCode()) != 0)
        return true; // the key repeats while held
    const int note = base + 12 * kbOctave;
    heldKeys[key.getKeyCode()] = note;
    ctx.act([note](app::Tavrin& hub) {
        hub.input().noteInputDown(note);
        hub.input().highlightKey(note, true);
    });
    return true;
}

bool TavrinView::keyStateChanged(bool)
{
    ctx.hooks.touch();
    bool released = false;
    for (auto it = heldKeys.begin(); it != heldKeys.end();) {
        if (juce::KeyPress::isKeyCurrentlyDown(it->first)) {
            ++it;
            continue;
        }
        // The note started at key-down, whatever the octave is now.
        const int note = it->second;
        ctx.act([note](app::Tavrin& hub) {
            hub.input().noteInputUp(note);
            hub.input().highlightKey(note, false);
        });
        it = heldKeys.erase(it);
        released = true;
    }
    return released;
}

void TavrinView::handleNoteOn(juce::MidiKeyboardState*, int, int note, float)
{
    if (mirroring)
        return;
    ctx.act([note](app::Tavrin& hub) {
        hub.input().highlightKey(note, true);
        hub.input().noteInputDown(note);
    });
}

void TavrinView::handleNoteOff(juce::MidiKeyboardState*, int, int note, float)
{
    if (mirroring)
        return;
    ctx.act([note](app::Tavrin& hub) {
        hub.input().noteInputUp(note);
        hub.input().highlightKey(note, false);
    });
}

} // namespace tv8::gui
