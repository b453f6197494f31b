#pragma once
// A combo box that does not fight a pick: while its popup is open, and for 400 ms after it
// closed without a pick, show() from a refresh leaves the shown item alone, so the model
// catching up cannot overwrite what the user is choosing. The guard ends on a refresh, so
// the main view keeps refreshing while any box is picking (picksOpen). Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tv8::gui {

class Select : public juce::ComboBox {
public:
    Select();
    ~Select() override;

    // Enters picking, switches a baked box to the light look, then opens the popup.
    void showPopup() override;
    // Selects id without notification unless a pick is under way; an id the box does not
    // hold (other than 0, nothing selected) is ignored.
    void show(int id);
    // Rebuilds the items with ids firstId, firstId + 1, ... unless they are already these,
    // keeping the selected id.
    void setItems(const juce::StringArray& items, int firstId);

    // How many boxes are picking now.
    static int picksOpen();

    std::function<void(int)> onPick; // the picked id, never 0
    bool picking = false;            // written through setPicking only
    juce::uint32 closedAt = 0;

    // Seams: offscreen tests cannot open a menu, nor wait 400 ms.
    std::function<juce::uint32()> now = [] { return juce::Time::getMillisecondCounter(); };
    std::function<bool()> popupShowing = [this] { return isPopupActive(); };
    std::function<void()> openPopup = [this] { juce::ComboBox::showPopup(); };

private:
    void setPicking(bool on);
};

} // namespace tv8::gui
