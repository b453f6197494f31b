// The pick guard of the shared combo box.
#include "gui/widgets/Select.h"

#include "gui/look/Styling.h"
#include "gui/look/TavrinLight.h"

namespace tv8::gui {

namespace {

// picks is shared by every Select. It goes up and down only through setPicking.
int picks = 0; // boxes picking; message thread

} // namespace

Select::Select() : juce::ComboBox(juce::String())
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Any notified change ends the pick, and the callback runs only when an item is actually
    // selected.
    onChange = [this] {
        setPicking(false);
        const int id = getSelectedId();
        if (onPick && id != 0)
            onPick(id);
    };
}

Select::~Select()
{
    // The destructor ends the pick, so a box deleted mid-pick does not leave picksOpen counting
    // it.
    setPicking(false);
}

int Select::picksOpen()
{
    return picks;
}

void Select::setPicking(bool on)
{
    // Only a real change of state moves the counter, so repeated calls with the same value count
    // once.
    if (on != picking)
        picks += on ? 1 : -1;
    picking = on;
}

void Select::showPopup()
{
    setPicking(true);
    closedAt = 0;
    if (props::flag(*this, "baked") && &getLookAndFeel() != lightLook())
        setLookAndFeel(lightLook());
    if (openPopup)
        openPopup();
}

void Select::show(int id)
{
    if (picking) {
        if (popupShowing && popupShowing())
            return;
        const juce::uint32 t = now ? now() : 0;
        // The first refresh after the popup closed without a pick starts the 400 ms wait.
        if (closedAt == 0) {
            // 0 means "not closed yet", so a counter that reads 0 is taken as 1.
            closedAt = std::max<juce::uint32>(t, 1);
            return;
        }
        // Unsigned subtraction stays right across a counter wrap. With closedAt 1000 and t 1300
        // the gap is 300, so the guard still holds.
        if (t - closedAt < 400)
            return;
        setPicking(false);
    }
    if (id == getSelectedId())
        return;
    if (id != 0 && indexOfItemId(id) < 0)
        return;
    setSelectedId(id, juce::dontSendNotification);
}

void Select::setItems(const juce::StringArray& items, int firstId)
{
    // The items count as the same only if both the texts and the ids match in order.
    bool same = getNumItems() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = getItemText(i) == items[i] && getItemId(i) == firstId + i;
    if (same)
        return;
    const int selected = getSelectedId();
    clear(juce::dontSendNotification);
    for (int i = 0; i < items.size(); ++i)
        addItem(items[i], firstId + i);
    setSelectedId(selected, juce::dontSendNotification);
}

} // namespace tv8::gui
