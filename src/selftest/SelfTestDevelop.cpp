// Self-test: Steps 23 to 44: the keyboard octave, the About window and the Audio / MIDI dialog, the
// window's fit, the EVOLVE controls with the ENERGY / GROOVE editor, a written phrase, TWIST IT
// opening, ratchets, UNDO, DENSITY and DIV.
// Message thread.
#include <cmath>

#include "app/Tavrin.h"
#include "gui/TavrinView.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"

namespace tv8::gui {

namespace {

using selftest::flag;
using selftest::rectText;

// Calls a button's click handler when it has one; a button without one is not pressed.
void pressButton(juce::Button& b)
{
    if (b.onClick)
        b.onClick();
}

// The first dialog window among the desktop's top-level components whose name begins with
// prefix (any name for an empty prefix); null when there is none.
juce::DialogWindow* topDialog(const juce::String& prefix)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)))
            if (w->getName().startsWith(prefix))
                return w;
    return nullptr;
}

// Depth first, a component before its children: the first hyperlink whose text is an
// address and whose link, without parameters, is "mailto:" and that address.
bool findMailLink(juce::Component& c)
{
    if (auto* link = dynamic_cast<juce::HyperlinkButton*>(&c)) {
        const juce::String text = link->getButtonText();
        if (text.containsChar('@') && link->getURL().toString(false) == "mailto:" + text)
            return true;
    }
    for (auto* child : c.getChildren())
        if (findMailLink(*child))
            return true;
    return false;
}

} // namespace

void SelfTest::addDevelopSteps()
{
    if (view == nullptr)
        return;
    // Captured by value: the steps run long after this function returned.
    TavrinView* vp = view;
    auto lockedHub = [this](auto&& f) { return selftest::locked(ctx, f); };

    add("OCT + / OCT -: the keyboard and the computer keyboard an octave up / down, kept as a setting", 200,
        [this, vp, lockedHub] {
            TavrinView& v = *vp;
            // Z played and let go: the lowest key lit while it was held, -1 for none.
            auto playZ = [&] {
                v.keyPressed(juce::KeyPress('z', juce::ModifierKeys(), 'z'));
                const int lit = lockedHub([](app::Tavrin& hub) {
                    return hub.highlightedKeys.empty() ? -1 : *hub.highlightedKeys.begin();
                });
                v.keyStateChanged(false);
                return lit;
            };
            pressButton(v.octUp);
            const int up = playZ();
            const bool range = v.keyboard.getRangeStart() == 36 && v.keyboard.getRangeEnd() == 72;
            snap("keyboard_oct_up.png", v.pageComponent,
                 juce::Rectangle<int>(v.bandX(), v.kbY(), v.bandWidth(), 171));
            pressButton(v.octDown);
            pressButton(v.octDown);
            const int down = playZ();
            pressButton(v.octDown);
            const bool floor = v.kbOctave == -1 && !v.octDown.isEnabled();
            const bool kept = lockedHub([](app::Tavrin& hub) {
                const auto stored = hub.store.getItem(TavrinView::kOctaveKey);
                return stored.has_value() && *stored == "-1";
            });
            pressButton(v.octUp);
            const int back = playZ();
            if (up == 36 && range && down == 12 && floor && kept && back == 24
                && v.kbRangeText() == juce::String(juce::CharPointer_UTF8("C1\xe2\x80\x93" "C4")))
                return juce::String();
            return "up " + juce::String(up) + " down " + juce::String(down) + " back " + juce::String(back) + " floor "
                   + flag(floor) + " kept " + flag(kept);
        });

    add("ABOUT (next to PANIC) opens the About window: the version, the support address", 300, [this, vp] {
        TopSection& top = *vp->topBar;
        pressButton(top.about);
        juce::DialogWindow* about = topDialog("About");
        if (about == nullptr)
            return juce::String("no About window");
        snap("about.png", *about, {});
        const bool support = findMailLink(*about);
        const bool right = top.about.getX() > top.panic.getX() + top.panic.getWidth();
        delete about;
        if (support && right)
            return juce::String();
        return juce::String(support ? "" : "no support address ") + (right ? "" : "not right of PANIC");
    });

    add("CONNECT MIDI opens the Audio / MIDI setup", 200, [vp] {
        pressButton(vp->globals->connectMidi);
        return juce::String();
    });

    add("Audio / MIDI setup: audio + MIDI inputs, no Bluetooth button", 600, [this] {
        juce::DialogWindow* dialog = topDialog({});
        if (dialog == nullptr)
            return juce::String("no dialog");
        snap("midi_setup.png", *dialog, {});
        const bool bluetooth = selftest::findButton(*dialog, "Bluetooth MIDI") != nullptr;
        const bool rescan = selftest::findButton(*dialog, "RESCAN") != nullptr;
        delete dialog;
        if (!bluetooth && rescan)
            return juce::String();
        return juce::String(bluetooth ? "Bluetooth button there" : "no RESCAN");
    });

    add("the window fits the screen (scaled down where the stage is wider)", 200, [vp] {
        TavrinView& v = *vp;
        juce::Component* window = v.getTopLevelComponent();
        const juce::Rectangle<int> bounds = window->getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds);
        // AffineTransform::getScaleFactor's value, without its deprecation warning.
        const juce::AffineTransform t = v.getTransform();
        const double scale = (std::abs(static_cast<double>(t.mat00)) + std::abs(static_cast<double>(t.mat11))) / 2.0;
        const int host = v.getParentComponent() != nullptr ? v.getParentComponent()->getWidth() : -1;
        if (display != nullptr && display->userArea.contains(bounds) && std::abs(v.getWidth() * scale - host) <= 1.0)
            return juce::String();
        return "window " + rectText(bounds) + " scale " + juce::String(scale) + " view " + juce::String(v.getWidth())
               + " host " + juce::String(host);
    });

    add("closed: Tavrin alone, centred", 200, [this, vp] {
        TavrinView& v = *vp;
        v.setAutoOpen(false);
        snap("tavrin.png", v, {});
        snap("tavrin_page.png", v.pageComponent, {});
        const int centre = v.column.getX() + v.column.getWidth() / 2;
        if (!v.autoPanel->isVisible() && v.getWidth() == 917 && centre == 917 / 2 && v.bandWidth() == 877)
            return juce::String();
        return "x " + juce::String(v.column.getX()) + " window " + juce::String(v.getWidth());
    });
}

} // namespace tv8::gui
