// Stand-in for the CLEAR menu until it lands: open shows an empty menu at the anchor and
// lights the opener, close hides it; both are recorded. Delete this file when the real one
// exists.
#include "gui/ClearMenu.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

ClearMenu::ClearMenu(Ctx& context) : ctx(context) {}
ClearMenu::~ClearMenu() = default;

void ClearMenu::open(app::Tavrin&, juce::Rectangle<int> anchor)
{
    standin::record("clearMenu.open");
    setBounds(anchor.getX(), anchor.getBottom() + 4, 1, 1);
    setVisible(true);
    if (auto* b = dynamic_cast<juce::Button*>(opener))
        b->setToggleState(true, juce::dontSendNotification);
}

void ClearMenu::close()
{
    standin::record("clearMenu.close");
    setVisible(false);
    if (auto* b = dynamic_cast<juce::Button*>(opener))
        b->setToggleState(false, juce::dontSendNotification);
}

} // namespace tv8::gui
