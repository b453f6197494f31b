#pragma once
// The CLEAR menu: a hidden child of the page that open shows under the CLEAR button. The
// user ticks parts of the work and a scope, then presses CLEAR twice within 3 s; the hub's
// clearSome or clearAll puts them back to the factory set-up. The ticks are the buttons'
// toggle states and live nowhere else. open runs with the hub locked; fire takes the lock
// itself. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include "app/base/Tavrin.h"
#include "app/files/Files.h"
#include "gui/base/Ctx.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class ClearMenu : public juce::Component, private juce::Timer {
public:
    // Closes the menu on a press outside it and its opener while it is open.
    struct Outside : juce::MouseListener {
        explicit Outside(ClearMenu& m) : menu(&m) {}
        void mouseDown(const juce::MouseEvent& e) override;
        ClearMenu* menu;
    };

    static constexpr int kArmMs = 3000;

    explicit ClearMenu(Ctx& context);
    ~ClearMenu() override;

    // Hub locked. Starts fresh from the slot scope, 4 px under the anchor.
    void open(app::Tavrin& hub, juce::Rectangle<int> anchor);
    // Hides the menu without clearing; drops a pending confirmation.
    void close();
    // Tick marks, enabled states and the CLEAR text from the toggles.
    void update();
    app::Files::ClearWhat what() const;
    // Closes the menu, then runs the reset under the hub lock.
    void fire();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The button the menu belongs to; shown toggled on while the menu is open.
    juce::Component* opener = nullptr;
    Outside outside{*this};
    Ctx& ctx;
    Btn slotBtn, allBtn, origBtn, capBtn, buildBtn, autoBtn, soundBtn, drumPatBtn, drumSoundBtn, everythingBtn,
        cancelBtn, clearBtn;
    bool everything = false;
    bool armed = false;
    std::map<juce::Button*, juce::String> labels; // each item's label without its tick

private:
    void timerCallback() override;
    void listen(bool on);
    bool listening = false;
};

} // namespace tv8::gui
