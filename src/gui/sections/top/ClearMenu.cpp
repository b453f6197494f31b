// The CLEAR menu: its items and their ticks, the two-press arming, the reset it asks of
// the hub, its layout and painting, and the press outside that closes it.
#include "gui/sections/top/ClearMenu.h"
#include "app/files/Files.h"


#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"

namespace tv8::gui {

namespace {

// The prefix update puts before a ticked item's stored label.
const juce::String kTick = juce::String(juce::CharPointer_UTF8("\xe2\x9c\x93")) + "  ";

} // namespace

// slotBtn starts with no text; open writes the slot number and role into it.
ClearMenu::ClearMenu(Ctx& context)
    : ctx(context), slotBtn("", Tone::Accent, 10), allBtn("ALL 4 SLOTS", Tone::Accent, 10),
      origBtn("ORIGINAL", Tone::Accent, 10), capBtn("CAPTURED", Tone::Blue, 10), buildBtn("BUILD", Tone::Violet, 10),
      autoBtn("AUTOMATION", Tone::Accent, 10), soundBtn("SLOT SOUND", Tone::Accent, 10),
      drumPatBtn("DRUM PATTERNS", Tone::Accent, 10), drumSoundBtn("DRUM SOUND", Tone::Accent, 10),
      everythingBtn("EVERYTHING  (factory set-up, as CLEAR ALL)", Tone::Red, 10), cancelBtn("CANCEL", Tone::Neutral, 11),
      clearBtn("CLEAR", Tone::Red, 11)
{
    origBtn.setTooltip("ORIGINAL's 16 patterns: notes, steps and their settings (the drum lanes and automation stay)");
    capBtn.setTooltip("CAPTURED: its patterns, the RANDOM / FORM recipe and the TWIST IT work");
    buildBtn.setTooltip("BUILD: its patterns");
    autoBtn.setTooltip("the automation drawn in the patterns (ALL 4 SLOTS: the lanes too)");
    soundBtn.setTooltip("The slot's sound back to its factory sound (the first sound of its role)");
    drumPatBtn.setTooltip("every drum hit of the 16 patterns (the kit is one for all slots)");
    drumSoundBtn.setTooltip("the drum kit's sound: voices, DRUM DELAY, volume, mute / solo");
    everythingBtn.setTooltip("the whole project back to the factory set-up (user presets stay)");

    for (Btn* b : {&slotBtn, &allBtn, &origBtn, &capBtn, &buildBtn, &autoBtn, &soundBtn, &drumPatBtn, &drumSoundBtn,
                   &everythingBtn, &cancelBtn, &clearBtn})
        addAndMakeVisible(*b);
    // The menu starts in slot scope; open sets this again each time.
    slotBtn.setToggleState(true, juce::dontSendNotification);

    // slotBtn and allBtn form a radio pair: either click turns itself on and the other off, so a
    // second click on the chosen one leaves it on.
    slotBtn.onClick = [this] {
        slotBtn.setToggleState(true, juce::dontSendNotification);
        allBtn.setToggleState(false, juce::dontSendNotification);
        update();
    };
    allBtn.onClick = [this] {
        slotBtn.setToggleState(false, juce::dontSendNotification);
        allBtn.setToggleState(true, juce::dontSendNotification);
        update();
    };
    // Each part button flips its own toggle state, the only place the choice is kept; update then
    // redraws its tick.
    for (Btn* b : {&origBtn, &capBtn, &buildBtn, &autoBtn, &soundBtn, &drumPatBtn, &drumSoundBtn})
        b->onClick = [this, b] {
            b->setToggleState(!b->getToggleState(), juce::dontSendNotification);
            update();
        };
    // everything is a member flag, not a toggle state; update copies it onto the button.
    everythingBtn.onClick = [this] {
        everything = !everything;
        update();
    };
    cancelBtn.onClick = [this] { close(); };
    // The first press arms and starts a kArmMs timer; a second press before timerCallback disarms
    // it fires the reset.
    clearBtn.onClick = [this] {
        // Called directly while disabled (the self-test may), a press must not arm a
        // confirmation that nothing could fire.
        if (!clearBtn.isEnabled())
            return;
        if (armed) {
            fire();
            return;
        }
        armed = true;
        startTimer(kArmMs);
        update();
    };

    setAlwaysOnTop(false);
    setLookAndFeel(lightLook());
    update();
}

// The global listener is removed first, so Outside can no longer reach the menu while it is torn
// down.
ClearMenu::~ClearMenu()
{
    listen(false);
    stopTimer();
    setLookAndFeel(nullptr);
}

// The listening flag pairs each addGlobalMouseListener with one remove, however often open and
// close run.
void ClearMenu::listen(bool on)
{
    if (on == listening)
        return;
    listening = on;
    if (on)
        juce::Desktop::getInstance().addGlobalMouseListener(&outside);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener(&outside);
}

// Only the part toggles and the scope are read; the everything flag stays out, and fire reads it
// on its own.
app::Files::ClearWhat ClearMenu::what() const
{
    app::Files::ClearWhat w;
    w.original = origBtn.getToggleState();
    w.captured = capBtn.getToggleState();
    w.build = buildBtn.getToggleState();
    w.automation = autoBtn.getToggleState();
    w.slotSound = soundBtn.getToggleState();
    w.drumPatterns = drumPatBtn.getToggleState();
    w.drumSound = drumSoundBtn.getToggleState();
    w.allSlots = allBtn.getToggleState();
    return w;
}

void ClearMenu::update()
{
    const auto w = what();
    // CLEAR can fire when at least one part or everything is chosen; with nothing ticked it is
    // disabled and a pending arm is dropped below.
    const bool canFire = w.original || w.captured || w.build || w.automation || w.slotSound || w.drumPatterns
                         || w.drumSound || everything;
    everythingBtn.setToggleState(everything, juce::dontSendNotification);

    for (Btn* b : {&origBtn, &capBtn, &buildBtn, &autoBtn, &soundBtn, &drumPatBtn, &drumSoundBtn, &everythingBtn}) {
        // Each label is stored the first time it is seen; the constructor's update runs while
        // nothing is ticked, so the stored text has no tick and repeated updates never stack
        // ticks.
        auto it = labels.find(b);
        if (it == labels.end())
            it = labels.emplace(b, b->getButtonText()).first;
        // While everything is on, only its button shows a tick; the parts keep their toggle
        // states, so turning everything off brings their ticks back.
        const bool ticked = b == &everythingBtn ? everything : b->getToggleState() && !everything;
        b->setButtonText(ticked ? kTick + it->second : it->second);
    }
    // Everything disables the scope and part buttons; CANCEL, CLEAR and everythingBtn stay
    // enabled.
    for (Btn* b : {&slotBtn, &allBtn, &origBtn, &capBtn, &buildBtn, &autoBtn, &soundBtn, &drumPatBtn, &drumSoundBtn})
        b->setEnabled(!everything);

    clearBtn.setEnabled(canFire);
    if (!canFire && armed) {
        armed = false;
        stopTimer();
    }
    // While armed, CLEAR reads SURE? and shows toggled on.
    clearBtn.setButtonText(armed ? "SURE?" : "CLEAR");
    clearBtn.setToggleState(armed, juce::dontSendNotification);
    repaint();
}

void ClearMenu::fire()
{
    // The choices are copied before close, so the reset uses exactly what was chosen at the second
    // press.
    const auto w = what();
    const bool all = everything;
    close();
    ctx.act([&](app::Tavrin& hub) {
        // clearAll ignores the part toggles and the scope.
        if (all)
            hub.files().clearAll();
        else
            hub.files().clearSome(w);
    });
}

void ClearMenu::timerCallback()
{
    // Stopping the timer makes it a single shot, so an arm lasts one kArmMs period.
    stopTimer();
    armed = false;
    update();
}

void ClearMenu::open(app::Tavrin& hub, juce::Rectangle<int> anchor)
{
    juce::String role;
    // The unsigned cast turns a negative slot into a large value, so one range check covers both
    // ends; out of range, the role stays empty.
    if (static_cast<unsigned>(hub.activeSlot) < hub.slots.size()) {
        const juce::String name(hub.slots[static_cast<std::size_t>(hub.activeSlot)].name);
        // A slot named "chords" in any case shows KEYS; other names show upper-cased.
        role = name.equalsIgnoreCase("chords") ? juce::String("KEYS") : name.toUpperCase();
    }
    // The slot number shown is 1-based: activeSlot 0 shows "SLOT 1".
    slotBtn.setButtonText("SLOT " + juce::String(hub.activeSlot + 1) + "  " + role);
    // Every open starts from no parts ticked, slot scope, not armed and no timer running.
    for (Btn* b : {&origBtn, &capBtn, &buildBtn, &autoBtn, &soundBtn, &drumPatBtn, &drumSoundBtn, &allBtn})
        b->setToggleState(false, juce::dontSendNotification);
    slotBtn.setToggleState(true, juce::dontSendNotification);
    everything = false;
    armed = false;
    stopTimer();
    // The menu is left-aligned with the anchor and 4 px below it, with a fixed 312 by 262 size
    // that resized's layout fits.
    setBounds(anchor.getX(), anchor.getBottom() + 4, 312, 262);
    update();
    setVisible(true);
    toFront(false);
    // The opener shows toggled only if it is a juce::Button.
    if (auto* b = dynamic_cast<juce::Button*>(opener))
        b->setToggleState(true, juce::dontSendNotification);
    listen(true);
}

void ClearMenu::close()
{
    listen(false);
    stopTimer();
    armed = false;
    setVisible(false);
    if (auto* b = dynamic_cast<juce::Button*>(opener))
        b->setToggleState(false, juce::dontSendNotification);
    update();
}

void ClearMenu::Outside::mouseDown(const juce::MouseEvent& e)
{
    // Presses are ignored while hidden, and presses on the menu, its children, the opener or the
    // opener's children never close it.
    if (!menu->isVisible())
        return;
    juce::Component* pressed = e.eventComponent;
    if (pressed == nullptr || pressed == menu || menu->isParentOf(pressed))
        return;
    if (menu->opener != nullptr && (pressed == menu->opener || menu->opener->isParentOf(pressed)))
        return;
    menu->close();
}

// ------ Layout and painting

void ClearMenu::resized()
{
    // Fixed positions for the 312-wide menu: the right-hand buttons end at x 300, leaving a 12 px
    // margin on each side.
    slotBtn.setBounds(70, 34, 114, 22);
    allBtn.setBounds(188, 34, 112, 22);
    origBtn.setBounds(12, 80, 94, 24);
    capBtn.setBounds(109, 80, 94, 24);
    buildBtn.setBounds(206, 80, 94, 24);
    autoBtn.setBounds(12, 108, 94, 24);
    soundBtn.setBounds(109, 108, 191, 24);
    drumPatBtn.setBounds(12, 156, 142, 24);
    drumSoundBtn.setBounds(158, 156, 142, 24);
    everythingBtn.setBounds(12, 190, 288, 24);
    cancelBtn.setBounds(12, 230, 100, 24);
    clearBtn.setBounds(200, 230, 100, 24);
}

void ClearMenu::paint(juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    // Inset half a pixel so the 1.2 px outline falls inside the bounds; max keeps the size from
    // going negative in a component under 1 px.
    const juce::Rectangle<float> plate(0.5f, 0.5f, std::max(0.0f, r.getWidth() - 1), std::max(0.0f, r.getHeight() - 1));
    const juce::Colour ink = TavrinLight::blue;
    g.setColour(pal().white);
    g.fillRoundedRectangle(plate, 12.0f);
    g.setColour(ink.withAlpha(0.6f));
    g.drawRoundedRectangle(plate, 12.0f, 1.2f);

    struct Text {
        const char* text;
        juce::Font font;
        juce::Rectangle<int> box;
        juce::Justification just;
        float alpha;
    };
    const Text texts[] = {
        {"CLEAR", labelFont(13, true), {14, 8, 120, 18}, juce::Justification::centredLeft, 1.0f},
        {"back to the factory set-up", monoFont(9, false), {120, 8, 178, 18}, juce::Justification::centredRight, 0.65f},
        {"SLOTS", labelFont(9.5f, true), {14, 34, 56, 22}, juce::Justification::centredLeft, 1.0f},
        {"PATTERNS AND SOUND OF THE SLOT", labelFont(9.5f, true), {14, 62, 286, 14}, juce::Justification::centredLeft, 1.0f},
        {"DRUMS  (one kit for all slots)", labelFont(9.5f, true), {14, 138, 286, 14}, juce::Justification::centredLeft, 1.0f},
        {"user presets are never cleared", monoFont(9, false), {14, 214, 286, 14}, juce::Justification::centredLeft, 0.55f},
    };
    for (const auto& t : texts) {
        g.setColour(ink.withAlpha(t.alpha));
        g.setFont(t.font);
        g.drawText(t.text, t.box, t.just, true);
    }
    // The "no undo" warning fills the gap between CANCEL, which ends at x 112, and CLEAR, which
    // starts at x 200.
    if (armed) {
        g.setColour(col::red);
        g.setFont(monoFont(9, false));
        g.drawText("no undo", juce::Rectangle<int>(116, 230, 80, 24), juce::Justification::centred, true);
    }
}

} // namespace tv8::gui
